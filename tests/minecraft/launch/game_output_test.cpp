/*
 * Covers the way from the game's raw output to log lines. Bytes are split into lines, lines are
 * taken as plain text or gathered into log4j records, and the results go through a queue with a
 * byte limit to one receiver. The earlier tests feed a single stage with strings, and the last one
 * joins real pipes, two reader threads and the queue. The access token has to be masked while
 * lines are being cut, because a token split between two pieces could no longer be found.
 */
#include "minecraft/launch/game_output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace quarn {
namespace {

TEST(GameOutput, LevelsOfPlainAndErrorLines) {
  // A line with no marker is INFO on stdout and ERROR on stderr. An upper-case WARN lowers a
  // stderr line to WARN but leaves a stdout line at INFO, and a lower-case one changes neither.
  struct Case {
    const char* line;
    const char* stdout_level;
    const char* stderr_level;
  } cases[] = {
      {"[12:00:00] [Render thread/INFO]: Setting user", "INFO", "ERROR"},
      {"[main/ERROR]: broke", "ERROR", "ERROR"},
      {"[ERROR] broke", "ERROR", "ERROR"},
      {"[x/INFO] and [ERROR]", "ERROR", "ERROR"},  // ERROR is tried first
      {"java.lang.IllegalStateException: no", "ERROR", "ERROR"},
      {"\t at net.minecraft.Main.main", "ERROR", "ERROR"},
      {"WARNING: something", "INFO", "WARN"},
      {"a warn in lower case", "INFO", "ERROR"},
      {"", "INFO", "ERROR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plain_stdout_line(c.line, 5).level, c.stdout_level) << c.line;
    EXPECT_EQ(stderr_line(c.line, 5).level, c.stderr_level) << c.line;
  }
}

TEST(GameOutput, Log4jRecordsFoundBySubstring) {
  // CDATA content is taken as it stands, so the entity in the message is not decoded. The 9 is the
  // fallback time, unused here because the record has a valid timestamp.
  auto l = parse_log4j_event(
      "<log4j:Event logger=\"x\" timestamp=\"1700000000123\" level=\"WARN\" thread=\"Render "
      "thread\">\n<log4j:Message><![CDATA[a &amp; b]]></log4j:Message>\n</log4j:Event>",
      9);
  EXPECT_EQ(l, (GameLogLine{"WARN", "Render thread", "a &amp; b", 1700000000123}));

  // Everything optional is absent: the level becomes INFO, the thread stays empty and the time
  // falls back to 9. The throwable is trimmed and put after a line feed, which is why the text
  // starts with one although the message is empty.
  auto bare = parse_log4j_event(
      "<log4j:Event timestamp=\"\"><log4j:Throwable> boom </log4j:Throwable></log4j:Event>", 9);
  EXPECT_EQ(bare, (GameLogLine{"INFO", std::nullopt, "\nboom", 9}));

  // The whole attribute must be an integer that fits 64 bits. A lone sign, trailing letters, a
  // fraction or twenty nines all give the fallback time, while a negative number is accepted.
  for (const char* ts : {"", "+", "12a", "99999999999999999999", "1.5"})
    EXPECT_EQ(parse_log4j_event(std::string("<log4j:Event timestamp=\"") + ts + "\">", 7).time, 7)
        << ts;
  EXPECT_EQ(parse_log4j_event("<log4j:Event timestamp=\"-42\">", 7).time, -42);

  // An element that is present but empty gives an empty string, which callers can tell from the
  // nullopt of an element that does not close.
  EXPECT_EQ(find_log4j_element("<log4j:Message><![CDATA[]]></log4j:Message>", "Message"), "");
  EXPECT_EQ(find_log4j_element("<log4j:Message> <![CDATA[open </log4j:Message>", "Message"),
            "<![CDATA[open");
  EXPECT_EQ(find_log4j_element("<log4j:Message>never closed", "Message"), std::nullopt);
  EXPECT_EQ(log4j_attribute("level=\"unterminated", "level"), std::nullopt);
}

TEST(GameOutput, LineSplittingAndDecoding) {
  std::vector<std::string> lines;
  auto on = [&](std::string l) { lines.push_back(std::move(l)); };
  LineSplitter s;
  // Both carriage returns before the line feed are dropped, and "tw" is held until the next feed
  // completes it.
  s.feed("one\r\r\ntw", on);
  // The byte 0xff is not valid UTF-8 and comes out as U+FFFD. The literal is broken after it
  // because the A would otherwise be read as one more hex digit.
  s.feed(
      "o\n\n\xff"
      "A\nlast",
      on);
  s.finish(on);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "",
                                             "\xEF\xBF\xBD"
                                             "A",
                                             "last"}));

  lines.clear();
  // With a limit of 4, ten letters come out as pieces of 4, 4 and 2, and the count starts afresh
  // after the line feed.
  LineSplitter bounded(4);
  bounded.feed("abcdefghij\nxy\n", on);
  EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh", "ij", "xy"}));
}

TEST(GameOutput, ACutNeverSplitsTheToken) {
  // Pieces of at most 16 bytes; the token sits at each place around the cut,
  // and a token's start that turns out to be no token loses nothing.
  const std::string hidden(kTokenHidden);
  struct Case {
    std::string stream;
    std::string joined;
  };
  std::vector<Case> cases;
  // The token is six bytes long and the cut is at 16. Starting at 8 to 10 it ends at or before the
  // cut, from 11 to 15 it straddles it, and at 16 or 17 it lies wholly behind it.
  for (std::size_t before = 8; before <= 17; ++before)
    cases.push_back({std::string(before, 'x') + "SECRET" + std::string(20, 'y'),
                     std::string(before, 'x') + hidden + std::string(20, 'y')});
  // The three bytes before the cut look like the start of a token. The next ones show that they
  // are not, so the held text must come out unchanged.
  cases.push_back({std::string(13, 'x') + "SECnot" + std::string(20, 'y'),
                   std::string(13, 'x') + "SECnot" + std::string(20, 'y')});
  // The first token ends exactly at the cut and the second begins there, so both must be masked on
  // their own.
  cases.push_back({std::string(10, 'x') + "SECRETSECRET" + std::string(20, 'y'),
                   std::string(10, 'x') + hidden + hidden + std::string(20, 'y')});
  for (const auto& c : cases) {
    // Feeding one byte at a time makes the splitter carry a partly seen token from call to call,
    // which a single feed would not show.
    for (std::size_t chunk : {c.stream.size(), std::size_t{1}}) {
      std::vector<std::string> pieces;
      LineSplitter s(16, "SECRET");
      for (std::size_t at = 0; at < c.stream.size(); at += chunk)
        s.feed(std::string_view(c.stream).substr(at, chunk),
               [&](std::string l) { pieces.push_back(std::move(l)); });
      s.finish([&](std::string l) { pieces.push_back(std::move(l)); });
      std::string joined;
      for (const auto& p : pieces) {
        // The mask is longer than the token it replaces, so a piece may exceed the limit by up to
        // the length of the mask.
        EXPECT_LE(p.size(), 16 + hidden.size()) << c.stream;
        joined += p;
      }
      EXPECT_EQ(joined, c.joined) << c.stream << " in chunks of " << chunk;
    }
  }
}

TEST(GameOutput, ASlowPumpDropsPastTheBacklogAndSaysHowManyOnce) {
  auto line = [](int i) {
    return GameLogLine{"INFO", std::nullopt, "line " + std::to_string(i), 1};
  };
  // Every number used below has two digits, so all lines cost the same and the queue holds exactly
  // eight of them.
  const std::size_t cost = backlog_cost(line(10));
  GameOutput out(8 * cost);
  out.add_sender();
  std::vector<std::string> got;
  auto take = [&](int n) {
    // A wait of zero seconds returns at once, and the result is used unchecked, so take() must not
    // ask for more lines than are queued.
    for (int i = 0; i < n; ++i) got.push_back(out.recv_for(std::chrono::seconds(0))->text);
  };
  for (int i = 10; i < 30; ++i) out.send(line(i));  // 10..17 fit, 18..29 are dropped
  take(3);
  out.send(line(30));  // still dropped: 5 of 8 held
  take(1);
  out.send(line(31));  // half free: the note, then the line
  while (auto l = out.recv_for(std::chrono::seconds(0))) got.push_back(l->text);
  for (int i = 40; i < 60; ++i) out.send(line(i));  // 40..47 fit
  out.sender_done();                                // the rest are told of at the end
  while (auto l = out.recv_for(std::chrono::seconds(0))) got.push_back(l->text);
  std::vector<std::string> want;
  for (int i = 10; i < 18; ++i) want.push_back("line " + std::to_string(i));
  want.push_back(dropped_lines_line(13, 0).text);
  want.push_back("line 31");
  for (int i = 40; i < 48; ++i) want.push_back("line " + std::to_string(i));
  want.push_back(dropped_lines_line(12, 0).text);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(out.closed());
  EXPECT_EQ(dropped_lines_line(13, 0).text,
            "Quarn: 13 lines of game output left out here: the game wrote faster than the log "
            "could follow.");
  // A note may be queued on top of a full backlog, so the bound allows for one.
  EXPECT_LE(out.peak_backlog(), 8 * cost + backlog_cost(dropped_lines_line(13, 0)));
}

TEST(GameOutput, StdoutRecordsSpreadOverLines) {
  std::vector<GameLogLine> sent;
  Log4jReader r([&](GameLogLine l) { sent.push_back(std::move(l)); }, [] { return 1; });
  r.line("  <log4j:Event timestamp=\"5\" level=\"WARN\" thread=\"main\">");
  // An empty line inside an open record is kept as part of it and neither ends the record nor is
  // sent.
  r.line("");
  EXPECT_TRUE(sent.empty());
  r.line("<log4j:Message><![CDATA[hi]]></log4j:Message></log4j:Event>");
  // Spaces before an opening tag are ignored, but a plain line keeps its indentation. Its time of
  // 1 comes from the clock passed to the reader.
  r.line("  plain");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (GameLogLine{"WARN", "main", "hi", 5}));
  EXPECT_EQ(sent[1], (GameLogLine{"INFO", std::nullopt, "  plain", 1}));
}

TEST(GameOutput, ARecordThatNeverClosesIsGivenUpAsPlainLines) {
  std::vector<GameLogLine> sent;
  Log4jReader r([&](GameLogLine l) { sent.push_back(std::move(l)); }, [] { return 1; });
  r.line("<log4j:Event level=\"INFO\">");
  for (std::size_t i = 0; i < kMaxRecordLines; ++i) r.line("x");
  // The opening line and the lines gathered after it are all sent, so giving up loses no text. The
  // reader is then back to plain lines, as the next one shows.
  ASSERT_EQ(sent.size(), kMaxRecordLines + 1);
  EXPECT_EQ(sent[0].text, "<log4j:Event level=\"INFO\">");
  r.line("after");
  EXPECT_EQ(sent.back().text, "after");
}

TEST(GameOutput, ReadersCloseTheChannelWhenBothPipesEnd) {
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  auto output = std::make_shared<GameOutput>();
  // Both senders are registered before either thread starts. Otherwise the reader that finishes
  // first could close the queue while the other still has lines to send.
  output->add_sender();
  output->add_sender();
  std::thread a([&] { read_log4j_events(out[0], output); });
  std::thread b([&] { read_output_lines(err[0], output); });
  std::string o = "plain\n<log4j:Event level=\"DEBUG\">\n</log4j:Event>\n<log4j:Event cut";
  ASSERT_EQ(::write(out[1], o.data(), o.size()), static_cast<ssize_t>(o.size()));
  ASSERT_EQ(::write(err[1], "e1", 2), 2);
  ::close(out[1]);
  ::close(err[1]);
  // With the write ends closed, the readers reach the end of their streams and the queue closes,
  // which ends this loop. The 20 seconds just bound the wait if that fails. "e1" has no line feed
  // and is delivered at the end of its stream.
  std::vector<std::string> texts;
  while (auto l = output->recv_for(std::chrono::seconds(20)))
    texts.push_back(l->level + ":" + l->text);
  a.join();
  b.join();
  std::sort(texts.begin(), texts.end());
  // The record cut off by the end of the stream is dropped.
  EXPECT_EQ(texts, (std::vector<std::string>{"DEBUG:", "ERROR:e1", "INFO:plain"}));
}

}  // namespace
}  // namespace quarn
