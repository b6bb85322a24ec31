// Patch notes and a note's body through the headless runner, against a
// loopback launcher-content service: online, offline from the cache, and a
// feed of the wrong shape that must not replace the cache.

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "support/invoke_session.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// A note's contentPath is taken relative to the same /v2/ folder, so javaPatchNotes/a1.json is
// requested as /v2/javaPatchNotes/a1.json.
constexpr const char* kFeed = "/v2/javaPatchNotes.json";

// One complete entry, one with a number for its title and image url and no date or shortText, and
// one that is not an object. The last two show that a bad entry does not fail the whole feed.
const char* kFeedText = R"({
  "version": 1,
  "entries": [
    {"id": "a1", "title": "Minecraft 1.21.4", "type": "release", "version": "1.21.4",
     "date": "2024-12-03T09:00:00Z", "shortText": "The Garden Awakens",
     "image": {"title": "x", "url": "/images/a1.jpg"},
     "contentPath": "javaPatchNotes/a1.json"},
    {"id": "b2", "title": 24, "type": "snapshot", "version": "24w46a",
     "contentPath": "javaPatchNotes/b2.json", "image": {"url": 5}},
    "just a string"
  ]
})";

// Answers from a map of paths to bodies that a test can change while the server runs. The lock
// covers both the map and the offline flag, since the request handler reads them and the setters
// write them.
class ContentService {
 public:
  ContentService()
      : server_([this](const RawRequest& r) {
          std::lock_guard lock(m_);
          // Checked before the map, so being offline hides known paths too. Offline here is a 503
          // answer, not a refused connection.
          if (offline_) return RawReply::text(503, "down");
          auto it = files_.find(r.target);
          return it == files_.end() ? RawReply::text(404, "missing")
                                    : RawReply::text(200, it->second);
        }) {}
  void put(const std::string& path, std::string body) {
    std::lock_guard lock(m_);
    files_[path] = std::move(body);
  }
  void set_offline(bool offline) {
    std::lock_guard lock(m_);
    offline_ = offline;
  }
  std::string base() const { return server_.url(""); }
  std::size_t requests() const { return server_.request_count(); }

 private:
  std::mutex m_;
  std::map<std::string, std::string> files_;
  bool offline_ = false;
  // Declared last so that it is built after the mutex, map and flag its handler uses, and
  // destroyed before them.
  RawHttpServer server_;
};

class PatchNotesFlow : public ::testing::Test {
 protected:
  ContentService service;
  TempDir home;
  // Uses home in its initialiser, so it must stay declared after it.
  fs::path cache_file = home / "app.quarn.launcher" / "cache" / "patch-notes.json";
  std::unique_ptr<InvokeSession> session;

  void SetUp() override {
    const fs::path endpoints = home / "endpoints.json";
    // The service is already running as a member, so its address is known here. The file has to
    // exist before the session is started with its path.
    write_text(endpoints, Value({{"launcherContent", service.base()}}).dump());
    session = std::make_unique<InvokeSession>(
        std::vector<std::string>{"--endpoints", endpoints.string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + home.path().string()});
  }
  // The value, or "error: {text}".
  Value call(const std::string& cmd, const Value& args) {
    Value reply = session->ask(cmd, args);
    if (reply["ok"] == true) return reply["value"];
    return "error: " + reply["error"].get<std::string>();
  }
  Value notes(int limit) { return call("patch_notes", {{"limit", limit}}); }
  Value note(const std::string& id, const std::string& title, const std::string& version,
             const std::string& kind, const std::string& date, const std::string& short_text,
             const Value& image, const std::string& content_path) {
    return {{"id", id},           {"title", title},
            {"version", version}, {"kind", kind},
            {"date", date},       {"shortText", short_text},
            {"image", image},     {"contentPath", content_path}};
  }
  // The rows expected for kFeedText. The relative image url gets the service's base in front; a
  // title of 24 becomes "" and an image url of 5 becomes null. The bare string keeps its place as
  // a blank row.
  Value all_rows() {
    return Value::array(
        {note("a1", "Minecraft 1.21.4", "1.21.4", "release", "2024-12-03T09:00:00Z",
              "The Garden Awakens", service.base() + "/images/a1.jpg", "javaPatchNotes/a1.json"),
         note("b2", "", "24w46a", "snapshot", "", "", nullptr, "javaPatchNotes/b2.json"),
         note("", "", "", "", "", "", nullptr, "")});
  }
};

TEST_F(PatchNotesFlow, OnlineThenOfflineFromTheCache) {
  service.put(kFeed, kFeedText);
  Value rows = all_rows();
  EXPECT_EQ(notes(10), rows);
  EXPECT_EQ(notes(2), Value::array({rows[0], rows[1]}));
  // Keys as the program writes them, in the record's order.
  EXPECT_NE(session->raw().find(R"({"id":"a1","title":"Minecraft 1.21.4","version":"1.21.4",)"
                                R"("kind":"release","date":"2024-12-03T09:00:00Z",)"),
            std::string::npos);
  // The cache holds the whole feed, with sorted keys, and not the rows handed out: the request
  // limited to 2 just before has not shortened it.
  EXPECT_EQ(read_text(cache_file), json::dump_sorted_pretty(Value::parse(kFeedText)));

  const std::size_t before = service.requests();
  EXPECT_EQ(notes(0), Value::array());
  // A limit of 0 returns nothing but still fetches the feed once.
  EXPECT_EQ(service.requests(), before + 1);

  service.set_offline(true);
  EXPECT_EQ(notes(10), rows);
}

TEST_F(PatchNotesFlow, AFeedOfAnotherShapeFailsAndLeavesTheLastGoodOne) {
  service.put(kFeed, kFeedText);
  ASSERT_EQ(notes(10), all_rows());
  const std::string good = read_text(cache_file);

  // Each text is valid JSON served with 200, so the failure comes from its shape alone. The error
  // is reported even though a good cache exists; the cache stands in when the fetch fails, as the
  // offline call at the end shows.
  for (const char* wrong : {R"({"news": []})", R"({"entries": 5})", "[1, 2]", R"("entries")"}) {
    service.put(kFeed, wrong);
    Value got = notes(10);
    // A successful call gives an array, so a string here can only be the error text from call.
    ASSERT_TRUE(got.is_string()) << wrong;
    EXPECT_TRUE(got.get<std::string>().starts_with("error: Unexpected data: ")) << got;
    EXPECT_EQ(read_text(cache_file), good) << wrong;
  }
  service.set_offline(true);
  EXPECT_EQ(notes(10), all_rows());
}

TEST_F(PatchNotesFlow, OfflineWithoutACacheGivesTheFetchError) {
  service.set_offline(true);
  EXPECT_EQ(notes(3), "error: " + service.base() + kFeed + " returned 503 Service Unavailable");
  EXPECT_FALSE(fs::exists(cache_file));
}

TEST_F(PatchNotesFlow, ABodyAsBlocksAndPathsThatAreNoNote) {
  service.put("/v2/javaPatchNotes/a1.json",
              R"({"title": "x", "body": "<h1>Minecraft 1.21.4</h1><p>Pale &amp; <b>creaking</b>)"
              R"(</p><ul><li>One</li><li>Two</li></ul>after"})");
  EXPECT_EQ(call("patch_note_body", {{"contentPath", "javaPatchNotes/a1.json"}}),
            Value::parse(R"([{"kind":"h","text":"Minecraft 1.21.4"},)"
                         R"({"kind":"p","text":"Pale & creaking"},{"kind":"li","text":"One"},)"
                         R"({"kind":"li","text":"Two"},{"kind":"p","text":"after"}])"));
  // A body that is not a string counts as an empty note, whereas a missing note is an error that
  // names the full address.
  service.put("/v2/javaPatchNotes/none.json", R"({"body": 7})");
  EXPECT_EQ(call("patch_note_body", {{"contentPath", "javaPatchNotes/none.json"}}), Value::array());
  EXPECT_EQ(call("patch_note_body", {{"contentPath", "javaPatchNotes/missing.json"}}),
            "error: " + service.base() + "/v2/javaPatchNotes/missing.json returned 404 Not Found");

  const std::size_t before = service.requests();
  // Refused are ".." even inside a file name, another folder, an ending other than .json, and a
  // leading slash. The unchanged request count shows that the path is checked before anything is
  // sent.
  for (const char* path : {"javaPatchNotes/../a1.json", "javaPatchNotes/a..b.json", "other/a1.json",
                           "javaPatchNotes/a1.html", "/javaPatchNotes/a1.json"})
    EXPECT_EQ(call("patch_note_body", {{"contentPath", path}}), "error: Invalid patch note")
        << path;
  EXPECT_EQ(service.requests(), before);
}

}  // namespace
}  // namespace quarn
