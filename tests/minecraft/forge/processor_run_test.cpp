// A processor as a child process: both streams read at once, only their last
// lines kept, standard error's first in the tail.

#include "minecraft/forge/processor_run.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <ranges>

#include "support/fake_game.hpp"
#include "support/temp_dir.hpp"
#include "util/line_splitter.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Lines are joined without a final newline, the way the tail is: numbered("e", 1, 2) gives
// "e1\ne2".
std::string numbered(std::string_view prefix, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += fmt::format("{}{}{}", i > from ? "\n" : "", prefix, i);
  return text;
}

// These are the arguments after the java executable, which the caller passes separately: class
// path, main class, then the steps for the fake.
std::vector<std::string> fake(std::vector<std::string> steps) {
  std::vector<std::string> line{"-cp", QUARN_FAKEPROCESSOR_JAR, "quarn.test.FakeProcessor"};
  line.insert(line.end(), steps.begin(), steps.end());
  return line;
}

TEST(ProcessorRun, TailIsTheLastLinesErrorFirst) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> steps;
    int code;
    std::string tail;
  };
  const Case cases[] = {
      {{"--out", "20", "--err", "5", "--exit", "1"}, 1, numbered("out line ", 9, 20)},
      {{"--err", "3", "--out", "2", "--exit", "3"},
       3,
       numbered("err line ", 1, 3) + "\n" + numbered("out line ", 1, 2)},
      {{"--exit", "1"}, 1, ""},
      {{}, 0, ""},
      // Far more than a pipe holds on each stream: read one after the other,
      // the child would block on the one nobody reads.
      {{"--err", "20000", "--out", "20000"}, 0, numbered("out line ", 19989, 20000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.steps, " ")));
    auto ended = run_processor_process(testing::java_executable(), fake(c.steps), dir.path());
    // A non-zero exit code is still a successful call. An error here means that the process could
    // not be run.
    ASSERT_TRUE(ended) << ended.error().display();
    EXPECT_EQ(ended->exit_code, c.code);
    EXPECT_EQ(ended->tail, c.tail);
  }
}

TEST(ProcessorRun, OverlongLineIsCut) {
  testing::TempDir dir;
  // One line of kMaxLineBytes + 5 characters, then a short one, so both the cut and the return to
  // normal lines are seen.
  std::string script =
      fmt::format("head -c {} /dev/zero | tr '\\0' x; echo; echo end", kMaxLineBytes + 5);
  auto ended = run_processor_process("/bin/sh", {"-c", script}, dir.path());
  ASSERT_TRUE(ended) << ended.error().display();
  std::vector<std::size_t> lengths;
  for (auto line : std::views::split(ended->tail, '\n')) lengths.push_back(line.size());
  // The excess is not dropped: it becomes a line of its own, 5 long, before "end" with its 3.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{kMaxLineBytes, 5, 3}));
  EXPECT_TRUE(ended->tail.ends_with("x\nxxxxx\nend"));
}

TEST(ProcessorRun, JavaThatCannotStartIsAFileError) {
  // Nothing exists at the path used for java, so starting it fails and the system's own message
  // must reach the detail.
  testing::TempDir dir;
  auto ended = run_processor_process(dir / "no-java", fake({}), dir.path());
  ASSERT_FALSE(ended);
  EXPECT_TRUE(ended.error().is(ErrorKind::Io));
  EXPECT_NE(ended.error().detail().find("No such file or directory"), std::string::npos)
      << ended.error().detail();
}

TEST(ProcessorRun, TailKeepsTheNewestLinesOfBoth) {
  std::vector<std::string> err{"e1", "e2", "e3", "e4", "e5"};
  std::vector<std::string> out{"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"};
  // 5 and 8 lines make 13, one too many, so the oldest error line, e1, goes. Output lines are
  // dropped only after the error lines are used up.
  EXPECT_EQ(processor_tail(err, out), "e2\ne3\ne4\ne5\no1\no2\no3\no4\no5\no6\no7\no8");
}

}  // namespace
}  // namespace quarn
