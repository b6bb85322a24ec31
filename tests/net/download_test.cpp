/*
 * Runs download_files against loopback servers and checks the files on disk, the requests that
 * arrived and the task's counters. A test builds its items with item(), whose URL path is the
 * destination's file name, and passes them to the fixture's run(), while the server's handler
 * picks the answer, often through ranged(). Partial downloads live at part_path(destination),
 * where tests plant them beforehand or inspect them afterwards. Handlers of several requests can
 * run at once and beside the test's own thread, so counters and flags they change are atomic or
 * kept under a mutex. A test whose handler waits for some event calls hold_answers_patiently()
 * before run(), or the client's read time-out would end the wait.
 */
#include "net/download.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/contexts.hpp"
#include "net/http_client.hpp"
#include "state/downloader.hpp"
#include "support/raw_http_server.hpp"
#include "support/test_state.hpp"
#include "support/tls_server.hpp"
#include "support/wait_until.hpp"
#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Repeatable noise: the same length and seed give the same bytes, and a shorter blob is a prefix
// of a longer one with the same seed. Tests use a second seed for content of the right size but
// the wrong digest.
std::string blob(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat quickly: both constants
    // are odd, so bit 0 merely alternates. The unsigned arithmetic wraps, which is well defined.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// Answers a "bytes=N-" range the way a well-behaved server does.
RawReply ranged(const RawRequest& r, const std::string& content) {
  auto range = r.header("Range");
  if (!range) return RawReply::text(200, content);
  // Skips the six characters of "bytes="; the number then ends at the dash, so "bytes=1000-" gives
  // 1000. Other forms of range are not handled.
  std::size_t from = std::stoull(range->substr(6));
  // An offset equal to the length is refused as well, since no byte stands there: this is what a
  // partial file that is already whole runs into.
  if (from >= content.size())
    return RawReply::text(416, "").header("Content-Range",
                                          "bytes */" + std::to_string(content.size()));
  // The end of a Content-Range is inclusive, hence the minus one: 3000 bytes asked for from 1000
  // are answered as "bytes 1000-2999/3000".
  return RawReply::text(206, content.substr(from))
      .header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                   std::to_string(content.size() - 1) + "/" +
                                   std::to_string(content.size()));
}

struct DownloadTest : ::testing::Test {
  TestApp app{false};
  TaskHandle task;

  // The pause before a retry doubles from this base, the first being twice the base: 10 ms here,
  // 800 ms with the 400 ms of RealPauseTest. Five milliseconds keep a test that goes through all
  // its attempts short.
  explicit DownloadTest(std::chrono::milliseconds retry_base = 5ms) {
    HttpConfig cfg;
    cfg.download_retry_base = retry_base;
    cfg.read_timeout = 2s;
    app.state->client = *HttpClient::create(cfg);
    // One task serves all the calls of a test that name no other. Its done counters add up from
    // call to call, while its totals are set anew by a call that has something to fetch.
    task = start_task(app.state->task_registry, "test", "Test", std::nullopt);
  }

  // For answers a test holds back until something else has happened: that
  // wait is the test's own, not a silence the client should give up on.
  void hold_answers_patiently() {
    HttpConfig cfg;
    cfg.download_retry_base = 5ms;
    // Twice the longest wait of a handler, so the handler gives up before the client does. Tests
    // that demand an end within kPatience rely on this too: a call that sat out the read time-out
    // would overrun their limit.
    cfg.read_timeout = 2 * testing::kPatience;
    app.state->client = *HttpClient::create(cfg);
  }

  fs::path file(std::string_view name) const { return app.dir / "dl" / name; }

  // The downloader is made afresh for every call, so a client or a setting replaced before it
  // takes effect.
  Status run(std::vector<DownloadItem> items, bool verify = false) {
    return download_files(downloader(core(*app.state)), task, std::move(items), verify);
  }
  // For tests with two callers at once, where each needs counters of its own.
  Status run(std::vector<DownloadItem> items, bool verify, const TaskHandle& t) {
    return download_files(downloader(core(*app.state)), t, std::move(items), verify);
  }

  std::uint64_t bytes_done() const { return task.task->bytes_done; }
  std::uint64_t files_done() const { return task.task->files_done; }
};

// Size and digest come from the content the test expects, not from what the server will send, so a
// handler can answer with something else to provoke a mismatch. Leaving one out removes that check
// from the item. It is a template so that plain and TLS servers can both supply the URL.
template <class Server>
DownloadItem item(const Server& s, const fs::path& dest, const std::string& content,
                  bool with_size = true, bool with_sha1 = true) {
  DownloadItem d;
  d.url = s.url("/" + dest.filename().string());
  d.path = dest;
  if (with_size) d.size = content.size();
  if (with_sha1) d.sha1 = sha1_hex(content);
  return d;
}

TEST_F(DownloadTest, FilesInPlaceNeedNoRequestAndLeaveTheCountersAlone) {
  // Answers with an error, so a request made by mistake would also fail the call.
  RawHttpServer server([](const RawRequest&) { return RawReply::text(500, ""); });
  auto a = blob(300, 1), b = blob(40, 2);
  write_text(file("a"), a);
  write_text(file("b"), b);
  // Odd totals set beforehand show that the call doesn't write them at all; with zeros, a call
  // that reset them would go unnoticed.
  set_task_totals(task, 7, 70);
  for (bool verify : {false, true}) {
    ASSERT_TRUE(run({item(server, file("a"), a), item(server, file("b"), b, false)}, verify));
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(task.task->files_total, 7u);
  EXPECT_EQ(task.task->bytes_total, 70u);
  EXPECT_EQ(files_done(), 0u);
  EXPECT_EQ(bytes_done(), 0u);
}

TEST_F(DownloadTest, DuplicateDestinationsAreFetchedOnceAndAMissingSizeZeroesBytesTotal) {
  auto a = blob(500, 3), b = blob(200, 4);
  RawHttpServer server(
      [&](const RawRequest& r) { return RawReply::text(200, r.target == "/a" ? a : b); });
  // The second item spells the same destination with a doubled slash, so duplicates have to be
  // recognised as paths and not as text.
  ASSERT_TRUE(run(
      {item(server, file("a"), a), item(server, fs::path(app.dir.path().string() + "/dl//a"), a)}));
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(task.task->files_total, 1u);
  EXPECT_EQ(task.task->bytes_total, 500u);
  EXPECT_EQ(files_done(), 1u);
  EXPECT_EQ(read_text(file("a")), a);
  EXPECT_FALSE(fs::exists(part_path(file("a"))));

  fs::remove(file("a"));
  // Both files are missing now. The size of b is unknown, so the byte total becomes 0 instead of
  // the 500 of a alone, which would be too low once b's bytes were counted.
  ASSERT_TRUE(run({item(server, file("a"), a), item(server, file("b"), b, false)}));
  EXPECT_EQ(task.task->files_total, 2u);
  EXPECT_EQ(task.task->bytes_total, 0u);
  EXPECT_EQ(read_text(file("b")), b);
}

TEST_F(DownloadTest, AWrongFileOfTheRightSizeIsFetchedOnlyWhenVerifying) {
  auto good = blob(256, 5);
  RawHttpServer server([&](const RawRequest&) { return RawReply::text(200, good); });
  // A file of the right size passes unless verification is on and the item has a digest to verify
  // against; either one alone leaves the wrong file in place.
  struct Case {
    bool verify;
    bool with_sha1;
    bool fetched;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    // Written again in each round with 256 bytes of another seed, so the size matches and the
    // digest doesn't.
    write_text(file("a"), blob(256, 6));
    std::size_t before = server.request_count();
    ASSERT_TRUE(run({item(server, file("a"), good, true, c.with_sha1)}, c.verify));
    EXPECT_EQ(server.request_count() - before, c.fetched ? 1u : 0u) << c.verify << c.with_sha1;
    EXPECT_EQ(read_text(file("a")) == good, c.fetched);
  }
}

TEST_F(DownloadTest, NeverRunsMoreThanTheConcurrencySetting) {
  std::mutex m;
  std::condition_variable cv;
  // Shared by the handler's threads and the test, and guarded by m while requests may be running.
  // `now` counts the requests inside the handler, and `peak` is the highest value it reached in
  // the round.
  int now = 0, peak = 0, arrived = 0, limit = 1;
  // The first `limit` requests meet however late their threads start (the
  // last ones once all twelve came); each then stays a moment, time for one
  // more to come in were the setting not kept.
  RawHttpServer server([&](const RawRequest& r) {
    std::unique_lock lock(m);
    ++arrived;
    peak = std::max(peak, ++now);
    cv.notify_all();
    // With a limit of 9 the first nine leave once all are in. The last three can never be nine, so
    // the twelfth arrival releases them.
    cv.wait_for(lock, testing::kPatience, [&] { return now >= limit || arrived >= 12; });
    // The condition never holds, so this is a plain 20 ms pause that gives up the mutex, letting a
    // surplus request come in and raise the peak.
    cv.wait_for(lock, 20ms, [] { return false; });
    --now;
    return RawReply::text(200, r.target);
  });
  hold_answers_patiently();
  // Nine are shared out among receive loops: still nine at once.
  for (auto [setting, expected] : {std::pair{0u, 1}, std::pair{3u, 3}, std::pair{9u, 9}}) {
    // A setting of 0 counts as 1, since with no transfers at all the call could not finish.
    app.change_settings([&](Settings& s) { s.download_concurrency = setting; });
    {
      std::lock_guard lock(m);
      peak = 0;
      arrived = 0;
      limit = expected;
    }
    std::vector<DownloadItem> items;
    for (int k = 0; k < 12; ++k) {
      // The setting is part of the name, so a round doesn't find the files of the one before in
      // place and skip its requests.
      auto name = "c" + std::to_string(setting) + "-" + std::to_string(k);
      items.push_back(item(server, file(name), "/" + name));
    }
    ASSERT_TRUE(run(items));
    // Equality checks both sides: the limit is not passed, and it is really reached. Reading peak
    // without the lock is fine here, as run() has returned and its requests are answered.
    EXPECT_EQ(peak, limit);
  }
}

TEST_F(DownloadTest, ACancelledTaskStartsNothing) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "x"); });
  // Set before the call, so the cancel has to be noticed before the first request goes out, not
  // between two pieces of a body.
  task.task->cancelled = true;
  auto r = run({item(server, file("a"), "x")});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is_cancelled());
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(DownloadTest, ResumesAPartialFileWithARangeRequest) {
  auto content = blob(3000, 7);
  // The first third of the real content, so the rest that ranged() sends completes it and the
  // item's digest matches.
  write_text(part_path(file("a")), content.substr(0, 1000));
  RawHttpServer server([&](const RawRequest& r) { return ranged(r, content); });
  ASSERT_TRUE(run({item(server, file("a"), content)}));
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].header("Range"), "bytes=1000-");
  EXPECT_EQ(read_text(file("a")), content);
  EXPECT_EQ(bytes_done(), 3000u);  // the 1000 present bytes count once
  EXPECT_EQ(files_done(), 1u);
}

TEST_F(DownloadTest, AServerIgnoringTheRangeRewritesThePartialFile) {
  auto content = blob(3000, 8);
  // These bytes come from another seed and the item has neither size nor digest, so nothing but
  // the rewriting can give the right file. Appending the answer would leave 4000 bytes, and
  // keeping the count of the 1000 old ones would report as many.
  write_text(part_path(file("a")), blob(1000, 9));
  RawHttpServer server([&](const RawRequest&) { return RawReply::text(200, content); });
  ASSERT_TRUE(run({item(server, file("a"), content, false, false)}));
  EXPECT_EQ(read_text(file("a")), content);
  EXPECT_EQ(bytes_done(), 3000u);
}

TEST_F(DownloadTest, RangeNotSatisfiableIsTrustedOnlyWithEvidence) {
  auto content = blob(2000, 10);
  // A partial file answered with 416 may already be whole. It is kept after one request if the
  // server's length equals its own, or if the item's size and digest fit; otherwise a second
  // request fetches everything. The stale partial has 2004 bytes against the 2000 the server
  // names, and the last case has the right size but the wrong digest.
  struct Case {
    const char* name;
    std::string part;
    bool confirm_length;  // 416 carries "bytes */{length}"
    bool checkable;       // item has size and SHA-1
    std::size_t requests;
  } cases[] = {
      {"server confirms the length", content, true, false, 1},
      {"item's checks pass", content, false, true, 1},
      {"no evidence", content, false, false, 2},
      {"stale longer partial", content + "junk", true, false, 2},
      {"checks fail", blob(2000, 11), false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left the finished file here, and with it in place the call would send no
    // request.
    fs::remove(file("a"));
    write_text(part_path(file("a")), c.part);
    RawHttpServer server([&](const RawRequest& r) {
      if (!r.header("Range")) return RawReply::text(200, content);
      RawReply reply = RawReply::text(416, "");
      if (c.confirm_length)
        reply.header("Content-Range", "bytes */" + std::to_string(content.size()));
      return reply;
    });
    ASSERT_TRUE(run({item(server, file("a"), content, c.checkable, c.checkable)}));
    EXPECT_EQ(read_text(file("a")), content);
    EXPECT_EQ(server.request_count(), c.requests);
    EXPECT_FALSE(fs::exists(part_path(file("a"))));
  }
}

TEST_F(DownloadTest, APartialAnswerForTheWrongRangeIsNotAppended) {
  auto content = blob(3000, 12);
  write_text(part_path(file("a")), content.substr(0, 1000));
  RawHttpServer server([&](const RawRequest& r) {
    if (!r.header("Range")) return RawReply::text(200, content);
    // Asked for bytes from 1000 on, the server sends the whole body and says so in Content-Range.
    // Appended, that would give 4000 bytes, and with no size or digest on the item this header is
    // what tells.
    return RawReply::text(206, content).header("Content-Range", "bytes 0-2999/3000");
  });
  ASSERT_TRUE(run({item(server, file("a"), content, false, false)}));
  EXPECT_EQ(read_text(file("a")), content);
  ASSERT_EQ(server.request_count(), 2u);
  // The retry asks for the whole file, no longer relying on the partial one.
  EXPECT_FALSE(server.requests()[1].header("Range").has_value());
}

TEST_F(DownloadTest, NotFoundFailsAfterFiveAttemptsAndRemovesThePartialFile) {
  // Three bytes, hence the "bytes=3-" of the first request. After the refusal they are dropped, so
  // the second request has no range.
  write_text(part_path(file("a.jar")), "old");
  RawHttpServer server([](const RawRequest&) { return RawReply::text(404, "no"); });
  auto r = run({item(server, file("a.jar"), "x")});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(),
            "Couldn't download a.jar after several attempts (server returned 404 Not Found). "
            "Check your connection and try again.");
  auto at = server.arrival_times();
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(server.requests()[0].header("Range"), "bytes=3-");
  EXPECT_FALSE(server.requests()[1].header("Range").has_value());
  // Lower bounds for the doubling pauses between the five attempts: 10, 20, 40 and 80 ms.
  for (std::size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], 5ms * (1 << k));
  EXPECT_FALSE(fs::exists(part_path(file("a.jar"))));
  EXPECT_FALSE(fs::exists(file("a.jar")));
}

TEST_F(DownloadTest, AShortBodyIsASizeMismatchAndItsBytesAreTakenBack) {
  auto content = blob(4000, 13);
  std::atomic<int> n{0};
  RawHttpServer server([&](const RawRequest& r) {
    // The reply is one byte shorter than the item says but complete in itself, so the item's size
    // is what shows the fault. What arrived can't be resumed and is thrown away, which is why the
    // second request carries no range.
    if (n++ == 0) return RawReply::text(200, content.substr(0, content.size() - 1));
    return ranged(r, content);
  });
  ASSERT_TRUE(run({item(server, file("a"), content, true, false)}));
  ASSERT_EQ(server.request_count(), 2u);
  EXPECT_FALSE(server.requests()[1].header("Range").has_value());
  EXPECT_EQ(read_text(file("a")), content);
  // The 3999 bytes of the rejected attempt are subtracted again; otherwise the count would be
  // 7999.
  EXPECT_EQ(bytes_done(), 4000u);

  // The same with a body that is wrong but whole.
  fs::remove(file("a"));
  // The new handler uses the same counter, and its first answer must again be the bad one: 4000
  // bytes of the right size with the wrong digest.
  n = 0;
  server.set_handler(
      [&](const RawRequest&) { return RawReply::text(200, n++ == 0 ? blob(4000, 14) : content); });
  ASSERT_TRUE(run({item(server, file("a"), content)}));
  EXPECT_EQ(read_text(file("a")), content);
  // The task keeps counting from the first call: 4000 and 4000, without the rejected body.
  EXPECT_EQ(bytes_done(), 8000u);
}

TEST_F(DownloadTest, CancellingKeepsTheFlushedPartialFileForALaterCall) {
  auto content = blob(2 << 20, 15);
  RawHttpServer server([&](const RawRequest& r) {
    RawReply reply = ranged(r, content);
    // Requests without a range are the ones that stall, so the later call, which resumes with a
    // range, gets the rest without a pause.
    if (!r.header("Range")) {
      // Until the cancel: the server's end cuts the pause.
      reply.pause_after = 600;
      reply.pause = 1h;
    }
    return reply;
  });
  hold_answers_patiently();
  // Cancels once at least 600 bytes are counted, so there is something to keep. The stop token
  // ends the loop if the call returns early without ever counting that many; otherwise join()
  // would hang.
  std::jthread canceller([&](std::stop_token stop) {
    while (!stop.stop_requested() && bytes_done() < 600) std::this_thread::sleep_for(1ms);
    task.task->cancelled = true;
  });
  auto r = run({item(server, file("a"), content)});
  canceller.request_stop();
  canceller.join();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is_cancelled());
  EXPECT_EQ(server.request_count(), 1u);
  auto kept = fs::file_size(part_path(file("a")));
  EXPECT_GE(kept, 600u);
  EXPECT_LT(kept, content.size());
  // What is counted must be on disk: were some bytes still in a buffer, the file would be shorter
  // than the counter and a later resume would start too early.
  EXPECT_EQ(kept, bytes_done());

  // The same task is used again, and a flag still set would end the second call before any
  // request.
  task.task->cancelled = false;
  ASSERT_TRUE(run({item(server, file("a"), content)}));
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(read_text(file("a")), content);
}

TEST_F(DownloadTest, OneItemFailingForGoodEndsTheCall) {
  // Two transfers take up slow and bad, so the third item is still waiting its turn when bad fails
  // and must never be asked for.
  app.change_settings([&](Settings& s) { s.download_concurrency = 2; });
  auto slow = blob(5000, 16), never = blob(10, 17);
  // The slow body stops halfway for good; the failures begin once its
  // partial file is there, so that file is in flight when the call ends.
  RawHttpServer server([&](const RawRequest& r) {
    if (r.target == "/bad") {
      testing::wait_until([&] { return fs::exists(part_path(file("slow"))); });
      return RawReply::text(404, "");
    }
    RawReply reply = RawReply::text(200, slow);
    reply.pause_after = 1000;
    reply.pause = 1h;
    return reply;
  });
  hold_answers_patiently();
  auto bad = item(server, file("bad"), "x");
  auto start = std::chrono::steady_clock::now();
  // The order matters: slow and bad have to come before never to get the two places.
  auto r = run({item(server, file("slow"), slow), bad, item(server, file("never"), never)});
  // Waiting for the slow one would last until the client gave up on it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, testing::kPatience);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().display().find("Couldn't download bad"), std::string::npos);
  for (const auto& req : server.requests()) EXPECT_NE(req.target, "/never");
  EXPECT_EQ(files_done(), 0u);
  EXPECT_TRUE(fs::exists(part_path(file("slow"))));
}

// Eight at once over plain HTTP are received by more than one thread: the
// failure ends the transfers of all of them, whichever holds the bad item.
TEST_F(DownloadTest, OneItemFailingForGoodEndsEveryTransferInFlight) {
  app.change_settings([&](Settings& s) { s.download_concurrency = 8; });
  auto slow = blob(5000, 18);
  std::vector<DownloadItem> items;
  // Placeholders, as item() needs the server's URL and the server's handler needs this vector.
  // They are filled in before run() sends the first request, so the handler reads a vector that no
  // longer changes.
  for (int k = 0; k < 7; ++k) items.push_back(DownloadItem{});
  RawHttpServer server([&](const RawRequest& r) {
    if (r.target == "/bad") {
      testing::wait_until([&] {
        return std::ranges::all_of(items,
                                   [](const auto& d) { return fs::exists(part_path(d.path)); });
      });
      return RawReply::text(404, "");
    }
    RawReply reply = RawReply::text(200, slow);
    reply.pause_after = 1000;
    reply.pause = 1h;
    return reply;
  });
  hold_answers_patiently();
  for (int k = 0; k < 7; ++k) items[k] = item(server, file("slow" + std::to_string(k)), slow);
  auto all = items;
  // The bad item goes into the middle of a copy: the handler waits for the partial files of
  // everything in `items`, and the bad one, which waits itself, must not be among them. Seven slow
  // ones and this one fill all eight places.
  all.insert(all.begin() + 3, item(server, file("bad"), "x"));
  auto start = std::chrono::steady_clock::now();
  auto r = run(all);
  EXPECT_LT(std::chrono::steady_clock::now() - start, testing::kPatience);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().display().find("Couldn't download bad"), std::string::npos);
  for (const auto& d : items) EXPECT_TRUE(fs::exists(part_path(d.path))) << d.path;
}

TEST_F(DownloadTest, TwoCallsForOneDestinationNeverShareItsPartialFile) {
  auto content = blob(100000, 18);
  auto other = start_task(app.state->task_registry, "test", "Other", std::nullopt);
  // The one answer waits until both calls have found the file missing, so the
  // second always meets the first's claim, however late its thread starts.
  RawHttpServer server([&](const RawRequest& r) {
    testing::wait_until(
        [&] { return task.task->files_total != 0 && other.task->files_total != 0; });
    return ranged(r, content);
  });
  hold_answers_patiently();
  // Written by the two threads below and read after their block: a jthread joins when it is
  // destroyed, so both results are final by then.
  Status first, second;
  {
    std::jthread a([&] { first = run({item(server, file("a"), content)}, false, task); });
    std::jthread b([&] { second = run({item(server, file("a"), content)}, false, other); });
  }
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // One caller fetches; the other waits for it and takes the finished file. Both count it as done
  // in their own task, which gives the sum of 2 below.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(read_text(file("a")), content);
  EXPECT_EQ(task.task->files_done + other.task->files_done, 2u);
}

// The second call found the file missing before the first placed it, and
// comes to it only after the first has let go: it looks again rather than
// renaming a second copy over the one the first caller already uses.
TEST_F(DownloadTest, AFileAnotherCallPlacedAfterThisOneLookedIsNotFetchedAgain) {
  // With one transfer at a time the second call gets to "shared" after "before", its first item,
  // and so the handler can decide when that happens.
  app.change_settings([&](Settings& s) { s.download_concurrency = 1; });
  auto shared = blob(3000, 23), before = blob(500, 24);
  auto other = start_task(app.state->task_registry, "test", "Other", std::nullopt);
  std::atomic<bool> first_done{false};
  RawHttpServer server([&](const RawRequest& r) {
    // The answer for /shared waits until the second call has set its totals, so that call has seen
    // the file missing. The answer for /before waits until the first call is over, so the second
    // reaches "shared" with the file in place and nobody holding it.
    if (r.target == "/shared")
      testing::wait_until([&] { return other.task->files_total != 0; });
    else
      testing::wait_until([&] { return first_done.load(); });
    return ranged(r, r.target == "/shared" ? shared : before);
  });
  hold_answers_patiently();
  Status first, second;
  {
    std::jthread a([&] {
      first = run({item(server, file("shared"), shared)}, false, task);
      // Set after run() has returned, when the file has its final name.
      first_done = true;
    });
    std::jthread b([&] {
      second = run({item(server, file("before"), before), item(server, file("shared"), shared)},
                   false, other);
    });
  }
  ASSERT_TRUE(first.has_value()) << first.error().display();
  ASSERT_TRUE(second.has_value()) << second.error().display();
  std::size_t fetched = 0;
  for (const auto& req : server.requests()) fetched += req.target == "/shared";
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(read_text(file("shared")), shared);
  EXPECT_EQ(other.task->files_done, 2u);
  // The second call fetched just the 500 bytes of "before", yet it counts the 3000 of "shared"
  // too, so its progress still reaches its total of 3500.
  EXPECT_EQ(other.task->bytes_done, shared.size() + before.size());
}

// A program started while a file downloads (a game, a Java probe) must not
// keep the partial file open for writing: once renamed into place, a file
// open for writing anywhere cannot be run.
TEST_F(DownloadTest, APartialFileIsNeverHandedToProgramsStartedMeanwhile) {
  auto content = blob(5000, 25);
  RawHttpServer server([&](const RawRequest&) {
    RawReply reply = RawReply::text(200, content);
    reply.pause_after = 1000;
    reply.pause = 1h;  // until the cancel: the server's end cuts the pause
    return reply;
  });
  hold_answers_patiently();
  // Stays empty if no descriptor of the partial file turns up, which keeps "not open" apart from
  // "open without the flag".
  std::optional<int> flags;
  std::jthread watcher([&](std::stop_token stop) {
    testing::wait_until([&] { return stop.stop_requested() || bytes_done() >= 1000; });
    // On Linux this directory has one link per open descriptor of the process, named by its number
    // and pointing to the open file.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      // A descriptor may be closed between the listing and this read. The error is then swallowed
      // and the empty path that comes back matches nothing.
      std::error_code ec;
      if (fs::read_symlink(entry.path(), ec) == part_path(file("a")))
        flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
    }
    // Done whether or not the descriptor was found, as the body pauses for an hour and the call
    // would otherwise last until the read time-out.
    task.task->cancelled = true;
  });
  auto r = run({item(server, file("a"), content)});
  watcher.request_stop();
  watcher.join();
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(flags) << "the partial file was not open";
  // With this flag the kernel closes the descriptor when a child process executes another program.
  EXPECT_TRUE(*flags & FD_CLOEXEC);
}

TEST_F(DownloadTest, ASilentServerIsRetried) {
  std::atomic<int> n{0};
  auto content = blob(100, 19);
  RawHttpServer server([&](const RawRequest&) {
    RawReply reply = RawReply::text(200, content);
    // Far beyond the 200 ms read time-out set below, so the first attempt ends in silence. Later
    // requests are answered at once.
    if (n++ == 0) reply.delay = 10s;
    return reply;
  });
  HttpConfig cfg;
  cfg.download_retry_base = 5ms;
  cfg.read_timeout = 200ms;
  app.state->client = *HttpClient::create(cfg);
  ASSERT_TRUE(run({item(server, file("a"), content)}));
  // A lower bound, since on a busy machine a later answer may miss the 200 ms too.
  EXPECT_GE(server.request_count(), 2u);
  EXPECT_EQ(read_text(file("a")), content);
}

TEST_F(DownloadTest, ABodyPastTheItemsSizeEndsTheAttemptAndDropsThePartialFile) {
  constexpr std::uint64_t kSize = 200'000;
  const std::string content = blob(kSize, 21);
  RawReply endless = RawReply::text(200, content);
  endless.endless = true;
  // Declares more than it sends, then stays silent past the read time-out:
  // only a refused head ends such an attempt at once.
  auto announcing = [&](int status, std::uint64_t length) {
    RawReply r = RawReply::text(status, content.substr(0, 20));
    r.content_length = length;
    r.pause_after = 10;
    r.pause = 10s;
    return r;
  };
  struct Case {
    const char* name;
    std::size_t partial;  // bytes in the partial file before the call
    // The answer to a request with a range, left empty where no partial file is planted. In the
    // resumed case 1000 bytes are present and 199001 are announced, 200001 together and one too
    // many, although the range alone is below the item's size.
    RawReply to_range;
    RawReply to_whole;
    std::string reason;
  } cases[] = {
      {"endless body", 0, endless, endless, "server sent more than the expected 200000 bytes"},
      {"announced length",
       0,
       {},
       announcing(200, kSize + 1),
       "server announced 200001 bytes, more than the expected 200000"},
      // The partial file's bytes count: the range alone would fit.
      {"resumed range", 1000,
       announcing(206, kSize - 1000 + 1).header("Content-Range", "bytes 1000-200000/200001"),
       announcing(200, kSize + 1), "server announced 200001 bytes, more than the expected 200000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.partial) write_text(part_path(file("a")), content.substr(0, c.partial));
    RawHttpServer server(
        [&](const RawRequest& r) { return r.header("Range") ? c.to_range : c.to_whole; });
    auto r = run({item(server, file("a"), content)});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), "Couldn't download a after several attempts (" + c.reason +
                                       "). Check your connection and try again.");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    if (c.partial) {
      EXPECT_EQ(requests[0].header("Range"), "bytes=1000-");
    }
    // A body that is too long drops the partial file, so from the second attempt on the whole file
    // is asked for and to_whole answers.
    EXPECT_FALSE(requests[1].header("Range").has_value());
    EXPECT_FALSE(fs::exists(part_path(file("a"))));
    EXPECT_FALSE(fs::exists(file("a")));
  }
}

TEST_F(DownloadTest, AnArchiveWithoutSizeOrDigestIsKeptOnlyWhenItOpens) {
  // Noise barely shrinks when packed, so the archive is far longer than the 23333 bytes sent
  // below. The cut falls inside the entry and loses the directory at the end of the zip, without
  // which it doesn't open.
  const std::string jar = testing::make_zip({{"a.class", blob(70'000, 22)}});
  auto cut = [&](bool declared) {
    RawReply r = RawReply::text(200, jar);
    r.send_only = 23'333;
    r.no_length = !declared;
    return r;
  };
  struct Case {
    const char* name;
    bool declared;  // the cut answer names the whole length
    // Without a length the closed connection looks like a normal end; the archive then fails to
    // open and is fetched again from the start. With a length the transfer is known to be short,
    // so its 23333 bytes are kept and the next request resumes after them.
    std::optional<std::string> second_range;
  } cases[] = {
      {"closed early without a length", false, std::nullopt},
      {"closed before its Content-Length", true, "bytes=23333-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file("a.jar"));
    std::atomic<int> n{0};
    RawHttpServer server(
        [&](const RawRequest& r) { return n++ == 0 ? cut(c.declared) : ranged(r, jar); });
    ASSERT_TRUE(run({item(server, file("a.jar"), jar, false, false)}));
    EXPECT_TRUE(read_text(file("a.jar")) == jar);  // bytes too many to print
    ASSERT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.requests()[1].header("Range"), c.second_range);
  }

  // Cut every time, it is never kept.
  fs::remove(file("a.jar"));
  // Sends no length, so each of the five attempts seems complete and is rejected when the archive
  // is opened.
  RawHttpServer cutting([&](const RawRequest&) { return cut(false); });
  auto r = run({item(cutting, file("a.jar"), jar, false, false)});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().display().find("(the file is not a complete archive: "), std::string::npos)
      << r.error().display();
  EXPECT_EQ(cutting.request_count(), 5u);
  EXPECT_FALSE(fs::exists(file("a.jar")));
  EXPECT_FALSE(fs::exists(part_path(file("a.jar"))));
}

// A whole body that is no archive at all is what the server has: fetching it
// again would bring the same bytes, so it is kept for the caller to judge
// (a loader installer says it is damaged) after one request.
TEST_F(DownloadTest, AJarWithoutSizeOrDigestThatIsNoArchiveAtAllIsKept) {
  const std::string page = "<html>Maintenance</html>";
  for (bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "with a length" : "without a length");
    // Left in place, the page from the first round would satisfy the second without a request, as
    // the item has no size to compare.
    fs::remove(file("a.jar"));
    RawHttpServer server([&](const RawRequest&) {
      RawReply r = RawReply::text(200, page);
      r.no_length = !declared;
      return r;
    });
    ASSERT_TRUE(run({item(server, file("a.jar"), page, false, false)}));
    EXPECT_EQ(read_text(file("a.jar")), page);
    EXPECT_EQ(server.request_count(), 1u);
  }
}

// The single requests before a download (the documents naming its files)
// hand their connection on to it: no second connection to the same server.
TEST_F(DownloadTest, TheDocumentsConnectionCarriesTheFilesTheyName) {
  // One transfer at a time, so a second connection can't be excused by two files overlapping.
  app.change_settings([&](Settings& s) { s.download_concurrency = 1; });
  auto a = blob(3000, 26), b = blob(2000, 27);
  RawHttpServer server([&](const RawRequest& r) {
    return RawReply::text(200, r.target == "/a" ? a : r.target == "/b" ? b : "{}");
  });
  // Must go through the same client as the downloads, because that is where the idle connection is
  // kept.
  ASSERT_TRUE(app.state->client->get(server.url("/index.json")));
  ASSERT_TRUE(run({item(server, file("a"), a), item(server, file("b"), b)}));
  ASSERT_EQ(server.request_count(), 3u);
  for (const auto& req : server.requests()) EXPECT_EQ(req.connection, 1u) << req.target;
}

// A server of HTTP/1.1 alone needs a connection per transfer at once; only
// the first makes a full handshake, the others resume its session.
TEST_F(DownloadTest, AgainstAnHttp11TlsServerOnlyTheFirstHandshakeIsFull) {
  std::vector<std::string> bodies;
  for (unsigned k = 0; k < 6; ++k) bodies.push_back(blob(50'000, 30 + k));
  // Each answer waits a little, so that the transfers overlap and need
  // connections of their own.
  testing::TlsServer server([&](const RawRequest& r) {
    std::this_thread::sleep_for(20ms);
    // Targets look like "/f3": the first two characters are skipped and the rest is the index of
    // the body.
    return testing::TlsReply::with_body(bodies.at(std::stoul(r.target.substr(2))));
  });
  server.up_to_tls12();
  HttpConfig cfg;
  // The client has to accept the test server's certificate, so it is given the authority file that
  // goes with it.
  cfg.ca_file = server.ca_file();
  cfg.download_retry_base = 5ms;
  app.state->client = *HttpClient::create(cfg);
  app.change_settings([&](Settings& s) { s.download_concurrency = 6; });
  std::vector<DownloadItem> items;
  for (unsigned k = 0; k < bodies.size(); ++k)
    items.push_back(item(server, file("f" + std::to_string(k)), bodies[k]));
  ASSERT_TRUE(run(items));
  // Shows that more than one connection was opened; with a single one, the next check would hold
  // without any session being resumed.
  EXPECT_GE(server.handshakes(), 2u);
  EXPECT_EQ(server.full_handshakes(), 1u);
  app.state->client.reset();  // its idle connections would hold up the server's stop
}

// Runs with a pause long enough to be measured, where DownloadTest's 5 ms would be lost in the
// noise of scheduling.
struct RealPauseTest : DownloadTest {
  RealPauseTest() : DownloadTest(400ms) {}
};

TEST_F(RealPauseTest, TheFirstRetryWaitsEightHundredMilliseconds) {
  std::atomic<int> n{0};
  auto content = blob(100, 20);
  RawHttpServer server([&](const RawRequest&) {
    return n++ == 0 ? RawReply::text(503, "") : RawReply::text(200, content);
  });
  ASSERT_TRUE(run({item(server, file("a"), content)}));
  auto at = server.arrival_times();
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GE(at[1] - at[0], 800ms);
  // Below the 1600 ms that the next doubling would take, so a pause counted one step too far is
  // noticed, with room left for a slow machine.
  EXPECT_LT(at[1] - at[0], 1500ms);
}

}  // namespace
}  // namespace quarn
