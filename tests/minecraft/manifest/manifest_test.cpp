/*
 * Checks how the game version manifest is fetched, reused, stored and read. A copy held in memory
 * answers for ten minutes; after that the mirror is asked again, and if it fails, the cache file
 * stands in. The fixture drives this with a clock the tests move by hand and with a mirror that
 * can go offline or serve another document. The last tests cover the parser's rules and the
 * commands built on the manifest.
 */
#include "minecraft/manifest/manifest.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "net/http_client.hpp"
#include "support/game_mirror.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

using testing::GameMirror;

class Manifest : public ::testing::Test {
 protected:
  GameMirror mirror;
  testing::TestApp app;
  // Milliseconds. get() reads it anew through its lambda, so a test ages the held copy by adding
  // to it.
  std::int64_t now = 1'000'000'000;

  void SetUp() override {
    // A failed GET is retried, and the one-millisecond step keeps the offline tests short.
    HttpConfig fast;
    fast.get_retry_step = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    mirror.point(app.state->endpoints);
  }
  Result<VersionManifest> get() {
    return get_version_manifest_at(core(*app.state), *app.state->manifest_cache,
                                   [this] { return now; });
  }
  std::filesystem::path cache() { return app.state->data_dir / "cache/version_manifest_v2.json"; }
};

TEST_F(Manifest, TenMinutesOfReuse) {
  ASSERT_TRUE(get());
  // One millisecond short of the limit, so the held copy still answers.
  now += 599'999;
  ASSERT_TRUE(get());
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 1u);
  now += 1;  // 600,000 ms after the first fetch
  auto m = get();
  ASSERT_TRUE(m);
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 2u);
  EXPECT_EQ(m->latest.release, "1.20.1");
  EXPECT_EQ(m->versions.front().id, "1.20.1");
  // The copy now lies 5,000 seconds in the future. Its negative age counts as below the limit, so
  // no request follows.
  now -= 5'000'000;  // the clock went back: still fresh
  ASSERT_TRUE(get());
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 2u);
}

TEST_F(Manifest, OneEntryComesFromTheSameCopy) {
  // find_manifest_entry takes no clock argument. With the fixture's early starting time the copy
  // would look long expired to it, and the single hit expected below would become two.
  now = unix_time_ms();  // the clock the lookup reads
  ASSERT_TRUE(get());
  auto entry = find_manifest_entry(core(*app.state), *app.state->manifest_cache, "1.20.1");
  ASSERT_TRUE(entry);
  // Two layers: the outer result says whether a manifest was available, the inner one whether it
  // has the id. An unknown id is thus a success without an entry.
  ASSERT_TRUE(*entry);
  EXPECT_EQ(**entry, get()->versions.front());
  auto none = find_manifest_entry(core(*app.state), *app.state->manifest_cache, "0.0");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 1u);

  // Both the held copy and the file have to go, since either could still answer the offline
  // lookup.
  app.state->manifest_cache->held.replace(std::nullopt);
  std::filesystem::remove(cache());
  mirror.set_offline(true);
  auto offline = find_manifest_entry(core(*app.state), *app.state->manifest_cache, "1.20.1");
  ASSERT_FALSE(offline);
  EXPECT_EQ(offline.error().display(),
            mirror.base() + GameMirror::kManifest + " returned 503 Service Unavailable");
}

TEST_F(Manifest, OfflineServesTheCacheFileAndCountsItFresh) {
  ASSERT_TRUE(get());
  // Drops the held copy but leaves the file, so the next call has to try the network and then fall
  // back.
  app.state->manifest_cache->held.replace(std::nullopt);
  mirror.set_offline(true);
  auto m = get();
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 4u);  // one good, three attempts
  // The copy read from the file is held as if just fetched, so a second call offline does not go
  // through the three attempts again.
  ASSERT_TRUE(get());
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 4u);

  std::filesystem::remove(cache());
  app.state->manifest_cache->held.replace(std::nullopt);
  auto none = get();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(),
            mirror.base() + GameMirror::kManifest + " returned 503 Service Unavailable");
  // A failed call leaves nothing held, so the next one tries afresh.
  EXPECT_FALSE(app.state->manifest_cache->held.copy());
}

TEST_F(Manifest, ABrokenAnswerKeepsTheLastGoodCopy) {
  ASSERT_TRUE(get());
  std::string good = testing::read_text(cache());
  mirror.put(GameMirror::kManifest, R"({"versions":[],"latest":{"release":"x"}})");
  // Ages the held copy to exactly the limit; without this the broken answer would not be requested
  // at all.
  now += 600'000;
  auto bad = get();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "Unexpected data: missing field `snapshot`");
  EXPECT_EQ(testing::read_text(cache()), good);
  // ... and the offline fallback still has it.
  mirror.set_offline(true);
  EXPECT_TRUE(get());
}

TEST(ManifestRecords, ReadingRules) {
  // A null second member means the text must parse; otherwise it is the exact error detail.
  // Unknown keys are skipped and key order is free. A record may also be an array, read by
  // position as id, type, url, release time and an optional sha1.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"latest":{"snapshot":"s","release":"r"},"versions":[],"x":1})", nullptr},
      {R"({"latest":{"release":"r","snapshot":"s"},"versions":[{"id":"a","type":"new","url":"u","releaseTime":"t","sha1":null,"k":[]}]})",
       nullptr},
      {R"({"latest":{"release":"r","snapshot":"s"},"versions":[["a","b","u","t"]]})", nullptr},
      {R"({"latest":{"release":"r","snapshot":"s"},"versions":[["a","b","u","t",null,1]]})",
       "trailing characters at line 1 column 76"},
      {R"({"latest":{"release":"r","snapshot":"s"},"versions":[{"id":"a","type":"b","releaseTime":"t"}]})",
       "missing field `url` at line 1 column 92"},
      {R"({"latest":{"release":"r"},"versions":[]})",
       "missing field `snapshot` at line 1 column 25"},
      {"{\"latest\":{\"release\":\"r\",\"snapshot\":\"s\"},\"versions\":[]} {}",
       "trailing characters at line 1 column 57"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
  };
  for (const auto& [text, error] : cases) {
    auto m = read_version_manifest(text);
    if (!error) {
      EXPECT_TRUE(m) << text << m.error().display();
    } else {
      ASSERT_FALSE(m) << text;
      EXPECT_EQ(m.error().detail(), error) << text;
    }
  }
  // The same six-element entry as in the table, but read from an already parsed value. There is no
  // text position to report, so the error speaks of the length instead.
  auto six = version_manifest_from_value(json::Value::parse(
      R"({"latest":{"release":"r","snapshot":"s"},"versions":[["a","b","u","t",null,1]]})"));
  EXPECT_EQ(six.error().detail(), "invalid length 6, expected fewer elements in array");
  auto four = read_version_manifest(R"({"latest":["r","s"],"versions":[["a","b","u","t"]]})");
  EXPECT_FALSE(four->versions[0].sha1);
}

TEST_F(Manifest, CommandsListInManifestOrder) {
  auto list = app.invoke("list_game_versions");
  ASSERT_TRUE(list.ok) << list.json;
  EXPECT_EQ(list.json,
            R"([{"id":"1.20.1","kind":"release","releaseTime":"2023-06-12T13:25:51+00:00"},)"
            R"({"id":"1.7.10","kind":"release","releaseTime":"2014-06-26T00:00:00+00:00"}])");
  // Answered from the copy the first command fetched, which is why one hit is expected for both.
  EXPECT_EQ(app.invoke("latest_release").json, "\"1.20.1\"");
  EXPECT_EQ(mirror.hits(GameMirror::kManifest), 1u);
}

}  // namespace
}  // namespace quarn
