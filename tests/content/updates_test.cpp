// check_updates against the loopback Modrinth: which index entries are
// asked about, the request as sent, the rows and their order, the refused
// answers, and one whole round through quarn-invoke.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modded_session.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::ModdedSession;
using testing::ModrinthService;
using testing::RawReply;
using testing::TestApp;
using testing::write_text;

// The SHA-1 of a catalogue file, as Modrinth and the scan both state it.
std::string catalogue_sha1(const std::string& file_name) {
  return sha1_hex(cat::file_bytes(file_name));
}

// The project id is left unset, so a projectId in a row must come from the service's answer and
// not from the entry.
ContentEntry modrinth_entry(const std::string& title, std::optional<std::string> sha1,
                            std::optional<std::string> version_id,
                            std::optional<std::string> version_number) {
  ContentEntry e;
  e.title = title;
  e.sha1 = std::move(sha1);
  e.version_id = std::move(version_id);
  e.version_number = std::move(version_number);
  e.project_type = "mod";
  e.source = "modrinth";
  return e;
}

// A minimal version record for a scripted answer.
Value version_json(const std::string& id, const std::string& project_id,
                   const std::string& version_number) {
  // The list of files is empty: a version without files still has to give a row.
  return {{"id", id},
          {"project_id", project_id},
          {"name", id},
          {"version_number", version_number},
          {"files", Value::array()}};
}

// A test fills the index in memory through install, and check saves it before it invokes the
// command. A test that needs what a scan has saved must invoke the command itself, since check
// would write the memory copy over it.
struct CheckUpdates : ::testing::Test {
  ModrinthService modrinth;
  TestApp app;
  fs::path game;
  ContentIndex index;

  void SetUp() override {
    fill_catalogue(modrinth);
    // Set before any command runs, so that requests go to the loopback service.
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    make_instance("fabric");
  }

  // The id is fixed, so a second call saves the same instance again with another loader.
  void make_instance(const std::string& loader) {
    Instance instance;
    instance.id = "inst";
    instance.game_version = "1.21.1";
    instance.loader = loader;
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    game = resolve_game_dir(folders(*app.state), instance);
  }

  // The file on disk with the entry's size, so the scan keeps the entry as
  // it is and hashes nothing.
  void install(const std::string& key, ContentEntry entry) {
    // For mods/glow.jar this is 24 bytes, and that is the size the entry gets. Its SHA-1 is not
    // that of these bytes, but as nothing is hashed it is sent just as given.
    const std::string bytes = "content of " + key;
    write_text(game / key, bytes);
    entry.size = bytes.size();
    index[key] = std::move(entry);
  }

  // Requests from earlier calls are cleared, so the tests count only what this check sends. The
  // save uses EXPECT because ASSERT can't be used in a function that returns a value.
  Reply check(const std::string& kind) {
    EXPECT_TRUE(save_content_index(folders(*app.state), "inst", index));
    modrinth.clear_requests();
    return app.invoke("check_updates", {{"id", "inst"}, {"projectType", kind}});
  }

  std::vector<testing::RawRequest> update_requests() const {
    return modrinth.requests_to("/version_files/update");
  }
};

TEST_F(CheckUpdates, AsksOnceForTheFoldersModrinthFilesAndAnswersNewerVersions) {
  const std::string glow = catalogue_sha1("glow-1.4.2.jar");
  const std::string loom = catalogue_sha1("loom-api-0.102.0.jar");
  // A digest no catalogue file has. It is asked about like the others, is missing from the answer
  // and so gives no row.
  const std::string unknown(40, '0');
  install("mods/glow.jar", modrinth_entry("Glow", glow, cat::kGlowOld, "1.4.2"));
  // The installed version is the latest: asked about, no row.
  install("mods/loom.jar", modrinth_entry("Loom API", loom, cat::kLoomApiNew, "0.102.0"));
  install("mods/unknown.jar", modrinth_entry("Unknown", unknown, "v1", "1"));
  // Never asked about: not from Modrinth (exactly), no SHA-1, another folder.
  ContentEntry local = modrinth_entry("Hand", catalogue_sha1("twin-a-1.0.jar"), "x", "1");
  // Its digest is a real catalogue one, so the source is all that keeps this file out of the
  // request.
  local.source = "local";
  install("mods/hand.jar", local);
  ContentEntry capital = modrinth_entry("Capital", catalogue_sha1("twin-b-1.0.jar"), "x", "1");
  capital.source = "Modrinth";
  install("mods/capital.jar", capital);
  install("mods/nosha.jar", modrinth_entry("No digest", std::nullopt, "x", "1"));
  install("resourcepacks/soft.zip",
          modrinth_entry("Soft Light", catalogue_sha1("soft-light-1.1.zip"), "x", "1"));

  auto reply = check("mod");
  ASSERT_TRUE(reply.ok) << reply.json;
  // Of the three files asked about, only Glow has a version id that differs from the one answered.
  EXPECT_EQ(reply.json,
            R"([{"key":"mods/glow.jar","projectId":"GLOW0001","title":"Glow",)"
            R"("currentVersion":"1.4.2","newVersion":"1.4.3","versionId":"glow-1.4.3-fabric",)"
            R"("projectType":"mod"}])");
  auto sent = update_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The whole body is compared: all files go into one request, with their digests in the order of
  // the index keys.
  EXPECT_EQ(sent[0].body, fmt::format(R"({{"algorithm":"sha1","game_versions":["1.21.1"],)"
                                      R"("hashes":["{}","{}","{}"],"loaders":["fabric"]}})",
                                      glow, loom, unknown));
  // Counts requests to every path, so a lookup by the scan would show here.
  EXPECT_EQ(modrinth.requests().size(), 1u) << "the scan had nothing to look up";
}

TEST_F(CheckUpdates, WithoutModrinthFilesNothingIsAsked) {
  ContentEntry local = modrinth_entry("Hand", catalogue_sha1("glow-1.4.2.jar"), "x", "1");
  local.source = "local";
  install("mods/hand.jar", local);
  install("mods/nosha.jar", modrinth_entry("No digest", std::nullopt, "x", "1"));
  // This entry could well be updated, but it is a shader and the check is for mods.
  install("shaderpacks/lumen.zip",
          modrinth_entry("Lumen", catalogue_sha1("lumen-1.0.zip"), "old", "0.9"));

  auto reply = check("mod");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "[]");
  // With no digest to send, the answer is an empty list and no request is made at all.
  EXPECT_TRUE(modrinth.requests().empty());
}

TEST_F(CheckUpdates, SendsTheLoadersOfTheKindOnTheInstancesLoader) {
  // The loaders are kept as JSON text, to be put into the expected body as they stand.
  struct Case {
    const char* loader;
    const char* kind;
    const char* key;
    const char* loaders;
  };
  // A mod on vanilla is still asked about, with an empty list of loaders. Quilt also takes Fabric
  // mods, its own loader first. For resource packs and shaders the list depends on the kind alone:
  // neither fabric nor forge is in it.
  const Case cases[] = {
      {"vanilla", "mod", "mods/a.jar", "[]"},
      {"quilt", "mod", "mods/a.jar", R"(["quilt","fabric"])"},
      {"fabric", "resourcepack", "resourcepacks/a.zip", R"(["minecraft"])"},
      {"forge", "shader", "shaderpacks/a.zip", R"(["iris","optifine","canvas","vanilla"])"},
  };
  for (const Case& c : cases) {
    make_instance(c.loader);
    index.clear();
    // The index is taken at its word: this short digest is sent unchanged.
    install(c.key, modrinth_entry("A", "ab", "v", "1"));
    auto reply = check(c.kind);
    ASSERT_TRUE(reply.ok) << c.loader << " " << c.kind << ": " << reply.json;
    auto sent = update_requests();
    ASSERT_EQ(sent.size(), 1u) << c.loader << " " << c.kind;
    EXPECT_EQ(sent[0].body, fmt::format(R"({{"algorithm":"sha1","game_versions":["1.21.1"],)"
                                        R"("hashes":["ab"],"loaders":{}}})",
                                        c.loaders))
        << c.loader << " " << c.kind;
  }
}

TEST_F(CheckUpdates, AnEntryWithoutAVersionIdIsARowEvenForTheVersionOnDisk) {
  const std::string lumen = catalogue_sha1("lumen-1.0.zip");
  // The digest is that of lumen-1.0, the very version the service answers with. Without a version
  // id there is nothing to compare that answer with, so it counts as an update, and the current
  // version is null.
  ContentEntry entry = modrinth_entry("Lumen Shaders", lumen, std::nullopt, std::nullopt);
  entry.project_type = "shader";
  install("shaderpacks/lumen.zip", entry);

  auto reply = check("shader");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json,
            R"([{"key":"shaderpacks/lumen.zip","projectId":"LUMEN001","title":"Lumen Shaders",)"
            R"("currentVersion":null,"newVersion":"1.0","versionId":"lumen-1.0",)"
            R"("projectType":"shader"}])");
}

// Byte order of UTF-8: capitals first, a prefix before its longer titles,
// letters past ASCII last; equal titles keep the index's (key) order.
TEST_F(CheckUpdates, RowsAreSortedStablyByTheTitlesBytes) {
  // The first bytes decide most of it: B is 0x42, S 0x53, a 0x61, b 0x62, z 0x7A and the accented
  // letter starts with 0xC3. Sorting without regard to case would put B beside b.
  const std::vector<std::pair<std::string, std::string>> installed = {
      {"mods/1.jar", "b"},    {"mods/2.jar", "\xC3\xA9t\xC3\xA9"},
      {"mods/3.jar", "a"},    {"mods/4.jar", "Same"},
      {"mods/5.jar", "B"},    {"mods/6.jar", "ab"},
      {"mods/7.jar", "Same"}, {"mods/8.jar", "z"},
  };
  Value answer = Value::object();
  for (std::size_t i = 0; i < installed.size(); ++i) {
    // Pads the index with zeros to the 40 characters of a SHA-1, so each file has a digest of its
    // own.
    const std::string sha1 = fmt::format("{:040}", i);
    install(installed[i].first, modrinth_entry(installed[i].second, sha1, "old", "1"));
    // Each new id differs from the installed one, so all eight files become rows and take part in
    // the sort.
    answer[sha1] = version_json(fmt::format("new-{}", i), "P", "2");
  }
  modrinth.answer_next("/version_files/update", RawReply::with_body(answer.dump()));

  auto reply = check("mod");
  ASSERT_TRUE(reply.ok) << reply.json;
  std::vector<std::string> keys;
  // Compares keys, since two of the rows have the same title and could not be told apart by it.
  for (const Value& row : Value::parse(reply.json)) keys.push_back(row["key"].get<std::string>());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"mods/5.jar", "mods/4.jar", "mods/7.jar", "mods/3.jar",
                                      "mods/6.jar", "mods/1.jar", "mods/8.jar", "mods/2.jar"}));
}

TEST_F(CheckUpdates, ARefusedOrUnreadableAnswerFailsButTheScanStays) {
  const std::string glow = catalogue_sha1("glow-1.4.2.jar");
  const std::string other = catalogue_sha1("loom-api-0.102.0.jar");
  // Put together as text because a parsed object holds each key once and could not give the same
  // digest twice.
  const std::string twice = fmt::format(R"({{"{0}":{1},"{0}":{1}}})", glow,
                                        version_json(cat::kGlowFabric, cat::kGlow, "1.4.3").dump());
  struct Case {
    RawReply reply;
    std::string error;  // the whole text, or its start when `prefix`
    bool prefix;
  };
  // The first four are refused by their status, and the error gives the code and its standard
  // phrase, or a fixed text for one without a phrase such as 599. The other four have a body that
  // is no JSON, a list, a version record lacking fields, and a repeated key. There the parser's
  // own words follow, so just the start is compared.
  const Case cases[] = {
      {RawReply::text(429, "{}"), "Modrinth update check failed (429 Too Many Requests).", false},
      {RawReply::text(500, "oops"), "Modrinth update check failed (500 Internal Server Error).",
       false},
      {RawReply::text(404, "{}"), "Modrinth update check failed (404 Not Found).", false},
      {RawReply::text(599, "{}"), "Modrinth update check failed (599 <unknown status code>).",
       false},
      {RawReply::with_body("not json"), "Network error: error decoding response body: ", true},
      {RawReply::with_body("[]"), "Network error: error decoding response body: ", true},
      {RawReply::with_body(fmt::format(R"({{"{}":{{"id":"x"}}}})", glow)),
       "Network error: error decoding response body: ", true},
      {RawReply::with_body(twice), "Network error: error decoding response body: duplicate key",
       true},
  };
  install("mods/glow.jar", modrinth_entry("Glow", glow, cat::kGlowOld, "1.4.2"));
  // Saved once, before the loop. Each round then goes on from the index the round before left on
  // disk.
  ASSERT_TRUE(save_content_index(folders(*app.state), "inst", index));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A file put in by hand, which this call's scan identifies.
    const std::string added = fmt::format("mods/added-{}.jar", i);
    // A new name each round gives every scan a file it hasn't seen yet.
    write_text(game / added, cat::file_bytes("loom-api-0.102.0.jar"));
    // The scripted answer is for the update path alone, so the scan's lookup still reaches the
    // catalogue.
    modrinth.answer_next("/version_files/update", c.reply);
    auto reply = app.invoke("check_updates", {{"id", "inst"}, {"projectType", "mod"}});
    ASSERT_FALSE(reply.ok) << i << ": " << reply.json;
    const std::string error = Value::parse(reply.json).get<std::string>();
    if (c.prefix)
      EXPECT_TRUE(error.starts_with(c.error)) << i << ": " << error;
    else
      EXPECT_EQ(error, c.error) << i;
    // Read back from disk: what the scan found has to be saved before the update request can fail.
    auto kept = load_content_index(folders(*app.state), "inst");
    ASSERT_TRUE(kept.contains(added)) << i;
    EXPECT_EQ(kept[added].sha1, other) << i;
    // The version id can't be worked out from the bytes, so it shows that the scan's lookup
    // succeeded in the same call.
    EXPECT_EQ(kept[added].version_id, cat::kLoomApiNew) << i;
  }

  // A dropped connection may be tried again, so every answer drops.
  RawReply dropped;
  dropped.drop = true;
  modrinth.answer_all(dropped);
  auto reply = app.invoke("check_updates", {{"id", "inst"}, {"projectType", "mod"}});
  ASSERT_FALSE(reply.ok) << reply.json;
  // Just the start is compared, as the rest depends on how the connection failed.
  EXPECT_TRUE(Value::parse(reply.json).get<std::string>().starts_with("Network error: "))
      << reply.json;
}

TEST_F(CheckUpdates, FailsBeforeTheScanForABadInstanceOrKind) {
  // A file the scan would identify. Had it run, the checks at the end would find a request and an
  // index entry.
  write_text(game / "mods/new.jar", cat::file_bytes("glow-1.4.2.jar"));
  struct Case {
    Value args;
    const char* error;
  };
  // In the first case both the id and the kind are bad, and the instance error wins, so the
  // instance is loaded before the kind is judged. Kinds are matched exactly: neither the plural
  // nor a capital letter is accepted.
  const Case cases[] = {
      {{{"id", "nope"}, {"projectType", "mods"}}, "Instance 'nope' was not found or is damaged."},
      {{{"id", "../inst"}, {"projectType", "mod"}}, "Invalid instance id"},
      {{{"id", "inst"}, {"projectType", "mods"}}, "Unsupported content type 'mods'"},
      {{{"id", "inst"}, {"projectType", "Mod"}}, "Unsupported content type 'Mod'"},
  };
  for (const Case& c : cases) {
    auto reply = app.invoke("check_updates", c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.json, Value(c.error).dump()) << c.args;
  }
  // A missing argument is refused too; its wording is not checked here.
  EXPECT_FALSE(app.invoke("check_updates", {{"id", "inst"}}).ok);
  EXPECT_TRUE(modrinth.requests().empty());
  EXPECT_TRUE(load_content_index(folders(*app.state), "inst").empty());
}

// A fresh folder: the check's own scan identifies the files, then the one
// file with a newer version comes back.
TEST(CheckUpdatesFlow, TheScanIdentifiesTheFilesThenTheUpdatesAreFound) {
  // Declared before the session so that it outlives it: the session sends its requests here until
  // it ends.
  ModrinthService modrinth;
  fill_catalogue(modrinth);
  ModdedSession session(modrinth, "Modded", "1.21.1");
  ASSERT_FALSE(session.id().empty());
  const std::string id = session.id();
  const fs::path mods = session.game_dir() / "mods";
  // The bytes are those of catalogue files, so their digests are known to the service. No index
  // entries are written by hand.
  write_text(mods / "glow-1.4.2.jar", cat::file_bytes("glow-1.4.2.jar"));
  write_text(mods / "loom-api-0.102.0.jar", cat::file_bytes("loom-api-0.102.0.jar"));
  // Bytes the catalogue doesn't have, so this file stays local and takes no part in the update
  // check.
  write_text(mods / "mine.jar", "made by hand");

  modrinth.clear_requests();
  auto found = session.call("check_updates", {{"id", id}, {"projectType", "mod"}});
  ASSERT_EQ(found["ok"], true) << found;
  // The current version 1.4.2 can only come from the scan in this same call, as nothing had
  // recorded it before.
  EXPECT_EQ(found["value"],
            Value::parse(R"([{"key":"mods/glow-1.4.2.jar","projectId":"GLOW0001","title":"Glow",)"
                         R"("currentVersion":"1.4.2","newVersion":"1.4.3",)"
                         R"("versionId":"glow-1.4.3-fabric","projectType":"mod"}])"));
  // The scan's own lookups go to other paths and are not counted here.
  EXPECT_EQ(modrinth.requests_to("/version_files/update").size(), 1u);
  auto listed = session.call("list_content", {{"id", id}, {"projectType", "mod"}});
  ASSERT_EQ(listed["ok"], true) << listed;
  // The file without an update and the local one are listed too, though the check gave no row for
  // either.
  ASSERT_EQ(listed["value"].size(), 3u);
  EXPECT_EQ(listed["value"][0]["source"], "modrinth");
  EXPECT_EQ(listed["value"][1]["source"], "modrinth");
  EXPECT_EQ(listed["value"][2]["source"], "local");
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
