// The content scan against a loopback Modrinth: what each folder takes, what
// is hashed and asked, the entries it makes and prunes, and the order of its
// rows.

#include "content/scan.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "content/mod_metadata.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "state/app_state.hpp"
#include "support/modrinth_service.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"
#include "support/zip_entries.hpp"
#include "util/clock.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::make_zip;
using testing::ModrinthService;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::TestApp;
using testing::write_text;

// A jar whose only content is Fabric metadata. Its length changes with name and version, which the
// tests use to give a file a new size.
std::string fabric_jar(const std::string& name, const std::string& version) {
  return make_zip({{"fabric.mod.json", Value{{"name", name}, {"version", version}}.dump()}});
}

// Sorted bytewise to be independent of the scan's own order, which goes by title. A key has no
// ".disabled" even when the file has, so the suffix tells them apart: a.jar.disabled becomes
// "mods/a.jar (off)".
std::vector<std::string> keys_of(const std::vector<ContentFile>& rows) {
  std::vector<std::string> keys;
  for (const ContentFile& r : rows) keys.push_back(r.key + (r.enabled ? "" : " (off)"));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Finds a row by its name on disk, which keeps ".disabled", unlike the key. The reference points
// into the given vector, so the vector must outlive it; a missing row throws and so fails the
// test.
const ContentFile& row(const std::vector<ContentFile>& rows, const std::string& file_name) {
  for (const ContentFile& r : rows)
    if (r.file_name == file_name) return r;
  throw std::runtime_error("no row for " + file_name);
}

// One instance in a fresh app with its own Modrinth. Tests put files in the game folder, scan,
// then read the index back from disk; state passes from one scan to the next only through those
// files and content.json.
struct Scan : ::testing::Test {
  ModrinthService modrinth;
  TestApp app;
  Instance instance;
  fs::path game;

  void SetUp() override {
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    instance.id = "inst";
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    // Resolved from the saved instance, so the tests write to the very folder the scan will read.
    game = resolve_game_dir(folders(*app.state), instance);
  }

  // Calls the scan directly, not through a command. A failed scan throws, because gtest's ASSERT
  // can't be used in a function that returns a value.
  std::vector<ContentFile> scan(const std::string& folder) {
    auto rows = scan_content(core(*app.state), *app.state->content_locks, instance, folder);
    if (!rows) throw std::runtime_error(rows.error().display());
    return std::move(*rows);
  }
  // Loads the file anew on each call, so it shows what a scan saved. It returns a copy: changes to
  // it have no effect until they are saved.
  ContentIndex index() const { return load_content_index(folders(*app.state), instance.id); }
  void put(const std::string& relative, const std::string& bytes) const {
    write_text(game / relative, bytes);
  }
  // Counts only the lookups by file hash. Zero means that no file was taken as new or changed;
  // project lookups may still have happened.
  std::size_t lookups() const { return modrinth.requests_to("/version_files").size(); }
};

TEST_F(Scan, AMissingFolderListsNothingAndLosesItsEntries) {
  ContentIndex before;
  before["mods/gone.jar"].title = "Gone";
  before["resourcepacks/p.zip"].title = "Pack";
  ASSERT_TRUE(save_content_index(folders(*app.state), instance.id, before));

  // A folder that doesn't exist counts as empty, not as an error, so the entries under "mods/" are
  // pruned as if their files had been deleted. With no file to hash, nothing is asked of Modrinth
  // either.
  EXPECT_TRUE(scan("mods").empty());
  ContentIndex after = index();
  EXPECT_FALSE(after.contains("mods/gone.jar"));
  EXPECT_TRUE(after.contains("resourcepacks/p.zip"));
  EXPECT_TRUE(modrinth.requests().empty());
}

TEST_F(Scan, ModsTakesRegularJarFilesOnly) {
  // The extension is matched without regard to case, while the key keeps the file's own spelling.
  put("mods/Sodium.JAR", "s");
  put("mods/a.jar.disabled", "a");
  // All trailing ".disabled" suffixes are taken off, not just one, which gives the key
  // "mods/b.jar".
  put("mods/b.jar.disabled.disabled", "b");
  put("mods/a.zip", "z");
  put("mods/notes.txt", "n");
  // Neither a folder nor a link counts as a mod, even with a name ending in .jar and, for the
  // link, a real jar as its target.
  fs::create_directories(game / "mods/x.jar");
  fs::create_symlink(game / "mods/Sodium.JAR", game / "mods/link.jar");

  auto rows = scan("mods");
  EXPECT_EQ(keys_of(rows),
            (std::vector<std::string>{"mods/Sodium.JAR", "mods/a.jar (off)", "mods/b.jar (off)"}));
  // The title comes from the file name without ".jar.disabled", as a one-letter file has no
  // metadata to read.
  EXPECT_EQ(row(rows, "a.jar.disabled").title, "a");
  EXPECT_EQ(row(rows, "Sodium.JAR").size, 1u);
}

TEST_F(Scan, PackFoldersTakeRealFoldersAndZipsWithoutOpeningThem) {
  fs::create_directories(game / "resourcepacks/MyPack");
  // A link to a valid pack folder is left out, just as linked jars are.
  fs::create_symlink(game / "resourcepacks/MyPack", game / "resourcepacks/Linked");
  // A pack is never read for mod metadata, whatever it holds.
  put("resourcepacks/pack.ZIP", fabric_jar("Not A Pack Title", "9"));
  put("resourcepacks/old.zip.disabled", "o");
  put("resourcepacks/readme.txt", "r");

  auto rows = scan("resourcepacks");
  EXPECT_EQ(keys_of(rows),
            (std::vector<std::string>{"resourcepacks/MyPack", "resourcepacks/old.zip (off)",
                                      "resourcepacks/pack.ZIP"}));
  const ContentFile& folder = row(rows, "MyPack");
  // A folder's size is given as 0 rather than the sum of its files.
  EXPECT_EQ(folder.size, 0u);
  EXPECT_EQ(folder.title, "MyPack");
  EXPECT_EQ(folder.source, "local");

  ContentIndex after = index();
  // An unpacked folder appears as a row but gets no index entry; it has no single file whose hash
  // could be looked up.
  EXPECT_FALSE(after.contains("resourcepacks/MyPack"));
  ASSERT_TRUE(after.contains("resourcepacks/pack.ZIP"));
  const ContentEntry& pack = after["resourcepacks/pack.ZIP"];
  EXPECT_EQ(pack.title, "pack.ZIP");  // only a lower-case ".zip" leaves the title
  // The zip holds a fabric.mod.json with version 9; a null version here and the file name as title
  // show that it was not read.
  EXPECT_EQ(pack.version_number, std::nullopt);
  EXPECT_EQ(pack.project_type, "resourcepack");
  EXPECT_EQ(after["resourcepacks/old.zip"].title, "old");

  put("shaderpacks/s.zip", "s");
  scan("shaderpacks");
  // The type comes from the folder scanned, not from the file: the same kind of zip is a
  // "resourcepack" in one and a "shader" in the other.
  EXPECT_EQ(index()["shaderpacks/s.zip"].project_type, "shader");
}

TEST_F(Scan, AFileIsIdentifiedOnceModrinthCanBeReached) {
  const std::string bytes = make_zip({{"sodium.class", "x"}});
  put("mods/sodium.jar", bytes);
  modrinth.add_project("AANobbMI", "Sodium");
  Value version = modrinth.add_version("AANobbMI", "v1", "sodium.jar", bytes);

  // Every request now gets a 503 until the override is lifted with nullopt below.
  modrinth.answer_all(RawReply::text(503, "down"));
  auto offline = scan("mods");
  ASSERT_EQ(offline.size(), 1u);
  // The full row of a file nothing is known about yet: the plain file name with its extension as
  // title, and "local" as source. The time is copied from the row itself, as the test can't know
  // it in advance.
  EXPECT_EQ(offline[0], (ContentFile{"mods/sodium.jar", "sodium.jar", true, bytes.size(),
                                     "sodium.jar", std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, "local", offline[0].modified}));
  // A failed lookup must leave no entry. One saved now with the right size would be taken as
  // settled, and the file would not be looked up again.
  EXPECT_TRUE(index().empty());

  modrinth.answer_all(std::nullopt);
  modrinth.clear_requests();
  // Taken before the scan so that installed_at can be checked to lie between this moment and the
  // one after it.
  const std::int64_t before = unix_time_ms();
  auto online = scan("mods");
  ASSERT_EQ(online.size(), 1u);
  EXPECT_EQ(online[0].title, "Sodium");
  EXPECT_EQ(online[0].version, "v1");
  EXPECT_EQ(online[0].project_id, "AANobbMI");
  EXPECT_EQ(online[0].version_id, "v1");
  // Icons are served from the root of the service, so the last three characters of the API's base
  // address are cut off first.
  EXPECT_EQ(online[0].icon_url,
            modrinth.base().substr(0, modrinth.base().size() - 3) + "/icons/AANobbMI.png");
  EXPECT_EQ(online[0].source, "modrinth");

  auto sent = modrinth.requests_to("/version_files");
  ASSERT_EQ(sent.size(), 1u);
  // Only the sha1 is sent; the sha512 and the URL checked further down come from the version
  // Modrinth returns.
  EXPECT_EQ(Value::parse(sent[0].body),
            (Value{{"hashes", {sha1_hex(bytes)}}, {"algorithm", "sha1"}}));
  EXPECT_EQ(modrinth.requests_to("/projects").size(), 1u);

  // Copied out, because the index it is read from is a temporary.
  const ContentEntry e = index()["mods/sodium.jar"];
  EXPECT_EQ(e.sha1, sha1_hex(bytes));
  EXPECT_EQ(e.sha512, version["files"][0]["hashes"]["sha512"].get<std::string>());
  EXPECT_EQ(e.url, version["files"][0]["url"].get<std::string>());
  EXPECT_EQ(e.size, bytes.size());
  EXPECT_EQ(e.project_type, "mod");
  EXPECT_EQ(e.local_icon, std::nullopt);
  EXPECT_GE(e.installed_at, before);
  EXPECT_LE(e.installed_at, unix_time_ms());
}

TEST_F(Scan, WithoutItsProjectAnIdentifiedFileTakesTheVersionName) {
  const std::string bytes = make_zip({{"x.class", "x"}});
  put("mods/x.jar", bytes);
  modrinth.add_project("P", "Project Title");
  modrinth.add_version("P", "v2", "x.jar", bytes, {{"name", "Version Name"}});
  // Only the project lookup fails. The hash lookup has already given the version, so the file
  // stays identified as "modrinth" and just lacks the project's title and icon.
  modrinth.answer_next("/projects", RawReply::text(500, "no"));

  auto rows = scan("mods");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "Version Name");
  EXPECT_EQ(rows[0].icon_url, std::nullopt);
  EXPECT_EQ(rows[0].source, "modrinth");
}

// A slug is nullable in Modrinth's own description of a project: a project
// without one leaves the batch it came in readable.
TEST_F(Scan, AProjectWithoutASlugLeavesItsBatchReadable) {
  const std::string a = make_zip({{"a.class", "a"}}), b = make_zip({{"b.class", "b"}});
  put("mods/a.jar", a);
  put("mods/b.jar", b);
  // The last argument overrides the slug that the service would otherwise give the project.
  modrinth.add_project("A", "Null Slug", "mod", {{"slug", nullptr}});
  modrinth.add_project("B", "Has Slug");
  modrinth.add_version("A", "va", "a.jar", a, {{"name", "A Version"}});
  modrinth.add_version("B", "vb", "b.jar", b, {{"name", "B Version"}});
  const auto rows = scan("mods");
  // Both projects come in one answer. If the null slug made it unreadable, both rows would fall
  // back to "A Version" and "B Version".
  EXPECT_EQ(row(rows, "a.jar").title, "Null Slug");
  EXPECT_EQ(row(rows, "b.jar").title, "Has Slug");
  EXPECT_NE(row(rows, "a.jar").icon_url, std::nullopt);
}

// An entry saved while its batch of projects could not be read is mended by
// a later scan, asking for its project alone; a readable answer without the
// project leaves the version's name for good; entries an earlier program
// saved so (the version's name, no icon) are mended once.
TEST_F(Scan, EntriesSavedWithoutTheirProjectAreMendedOnce) {
  const std::string c = make_zip({{"c.class", "c"}}), d = make_zip({{"d.class", "d"}});
  put("mods/c.jar", c);
  put("mods/d.jar", d);
  for (const char* id : {"C", "D", "L"}) modrinth.add_project(id, std::string(id) + " Project");
  modrinth.add_version("C", "vc", "c.jar", c, {{"name", "C Version"}});
  modrinth.add_version("D", "vd", "d.jar", d, {{"name", "D Version"}});
  // Fails the one lookup that carries both C and D, so both entries are saved with their version's
  // name.
  modrinth.answer_next("/projects", RawReply::text(500, "no"));
  auto rows = scan("mods");
  EXPECT_EQ(row(rows, "c.jar").title, "C Version");
  // This flag is what makes a later scan ask for the project again; the file's hash is not needed
  // for that.
  EXPECT_EQ(index()["mods/c.jar"].project_read, false);

  // As an earlier program left an entry whose batch it couldn't read.
  put("mods/legacy.jar", "legacy");
  ContentIndex saved = index();
  ContentEntry legacy;
  legacy.project_id = "L";
  legacy.version_id = "vl";
  legacy.title = "L Version";
  // Must equal the length of the file's content, "legacy", 6 bytes. With another size the scan
  // would look the file up by hash and never reach the repair of old entries.
  legacy.size = 6;
  legacy.project_type = "mod";
  legacy.source = "modrinth";
  // project_read keeps its default here; the version's name as title and the missing icon are what
  // mark the entry as unfinished.
  saved["mods/legacy.jar"] = legacy;
  ASSERT_TRUE(save_content_index(folders(*app.state), instance.id, saved));

  modrinth.clear_requests();
  // An answer that reads but leaves D out.
  modrinth.answer_next("/projects",
                       testing::json_reply(Value::array({Value{{"id", "C"},
                                                               {"slug", nullptr},
                                                               {"title", "C Project"},
                                                               {"icon_url", "https://cdn/c.png"},
                                                               {"project_type", "mod"}},
                                                         Value{{"id", "L"},
                                                               {"title", "L Project"},
                                                               {"icon_url", nullptr},
                                                               {"project_type", "mod"}}})));
  rows = scan("mods");
  // All three sizes are unchanged, so no file is identified again; one project lookup serves C, D
  // and L together.
  EXPECT_EQ(lookups(), 0u);
  ASSERT_EQ(modrinth.requests_to("/projects").size(), 1u);
  EXPECT_EQ(row(rows, "c.jar").title, "C Project");
  EXPECT_EQ(row(rows, "c.jar").icon_url, "https://cdn/c.png");
  EXPECT_EQ(row(rows, "d.jar").title, "D Version");
  EXPECT_EQ(row(rows, "legacy.jar").title, "L Project");
  // D was asked for and the answer could be read, so the question is settled although D was not in
  // it. Otherwise every later scan would ask again.
  EXPECT_EQ(index()["mods/d.jar"].project_read, true);

  // Nothing waits any more: an unchanged folder asks nothing.
  modrinth.clear_requests();
  rows = scan("mods");
  EXPECT_TRUE(modrinth.requests().empty());
  EXPECT_EQ(row(rows, "d.jar").title, "D Version");
  // L's project has no icon, so its entry still lacks one after the repair. It must not be
  // mistaken for an unfinished entry on each scan.
  EXPECT_EQ(row(rows, "legacy.jar").title, "L Project");
}

TEST_F(Scan, AnUnknownModIsDescribedByItsOwnMetadata) {
  // The explicit length of 16 keeps the zero bytes inside the literal, where a plain C string
  // would end. The 20 bytes after it only add content to compare.
  const std::string icon =
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(20, '\x01');
  const std::string foo = make_zip({{"fabric.mod.json", R"({"name":"Foo","version":"1.2",
      "icon":"assets/foo/icon.png"})"},
                                    {"assets/foo/icon.png", icon}});
  put("mods/foo.jar", foo);
  put("mods/a.jar", make_zip({{"a.class", "a"}}));

  auto rows = scan("mods");
  const ContentFile& f = row(rows, "foo.jar");
  EXPECT_EQ(f.title, "Foo");
  EXPECT_EQ(f.version, "1.2");
  EXPECT_EQ(f.source, "local");
  // The extracted icon is stored in the data folder under the jar's sha1, so its path depends on
  // the content and not on the file's name or instance.
  EXPECT_EQ(f.local_icon, mod_icon_file(app.state->data_dir, sha1_hex(foo)).string());
  // The icon is written out byte for byte, not converted.
  EXPECT_EQ(testing::read_text(*f.local_icon), icon);
  // A jar without metadata falls back to its file name without ".jar".
  EXPECT_EQ(row(rows, "a.jar").title, "a");

  const ContentEntry e = index()["mods/foo.jar"];
  EXPECT_EQ(e.sha1, sha1_hex(foo));
  EXPECT_EQ(e.source, "local");
  // A null project id marks a file Modrinth doesn't know; the entry is saved all the same, so
  // later scans needn't ask again.
  EXPECT_EQ(e.project_id, std::nullopt);
  EXPECT_EQ(e.url, std::nullopt);
}

TEST_F(Scan, AnEntryOfUnchangedSizeIsTrustedAndAChangedSizeIsLookedUpAgain) {
  put("mods/a.jar", fabric_jar("First", "1"));
  scan("mods");
  const ContentEntry first = index()["mods/a.jar"];
  ASSERT_EQ(first.title, "First");

  // Same size, other content (not even a zip): neither read nor asked about.
  put("mods/a.jar", std::string(first.size, 'x'));
  modrinth.clear_requests();
  auto warm = scan("mods");
  EXPECT_TRUE(modrinth.requests().empty());
  EXPECT_EQ(warm[0].title, "First");
  EXPECT_EQ(index()["mods/a.jar"], first);

  // A new size with Modrinth down keeps the old entry until a lookup works.
  put("mods/a.jar", fabric_jar("Second", "2.0"));
  modrinth.answer_all(RawReply::text(500, "down"));
  // The stale title is kept on purpose over the bare file name: the entry still has the old size,
  // so the next scan sees the mismatch and tries again.
  EXPECT_EQ(scan("mods")[0].title, "First");
  EXPECT_EQ(index()["mods/a.jar"], first);

  modrinth.answer_all(std::nullopt);
  // The lookup now works and finds nothing, which is an answer too: the new jar's own metadata
  // replaces the entry.
  EXPECT_EQ(scan("mods")[0].title, "Second");
  EXPECT_EQ(index()["mods/a.jar"].version_number, "2.0");
}

TEST_F(Scan, PruningTouchesOnlyTheScannedFolder) {
  put("mods/a.jar", "a");
  put("mods/b.jar", "bb");
  put("resourcepacks/p.zip", "p");
  scan("mods");
  scan("resourcepacks");
  // Two mods and one pack, all in the same index, which is what makes pruning the wrong folder
  // possible.
  ASSERT_EQ(index().size(), 3u);

  fs::remove(game / "mods/b.jar");
  fs::remove(game / "resourcepacks/p.zip");
  // Both files are gone by now, but this scan may judge only its own folder. The entry for
  // mods/b.jar stays until mods is scanned.
  scan("resourcepacks");
  EXPECT_TRUE(index().contains("mods/b.jar"));
  EXPECT_FALSE(index().contains("resourcepacks/p.zip"));
  scan("mods");
  ContentIndex after = index();
  EXPECT_FALSE(after.contains("mods/b.jar"));
  EXPECT_TRUE(after.contains("mods/a.jar"));
}

TEST_F(Scan, AnEnabledAndADisabledCopyShareOneKeyAndOneEntry) {
  put("mods/a.jar", fabric_jar("Shared", "1"));
  // The same bytes in both, so the one size in the shared entry fits either file and neither looks
  // changed.
  put("mods/a.jar.disabled", fabric_jar("Shared", "1"));
  auto rows = scan("mods");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(keys_of(rows), (std::vector<std::string>{"mods/a.jar", "mods/a.jar (off)"}));
  EXPECT_EQ(rows[0].title, "Shared");
  EXPECT_EQ(rows[1].title, "Shared");
  // Two rows but one entry: ".disabled" is not part of the key, so enabling or disabling a file
  // doesn't lose what is known about it.
  EXPECT_EQ(index().size(), 1u);
}

TEST_F(Scan, ModifiedIsTheFilesTimeInMillisecondsAndZeroBefore1970) {
  put("mods/a.jar", "a");
  put("mods/old.jar", "o");
  using namespace std::chrono;
  // Nanoseconds since 1970, ending in 123,999,999. The expected 1'700'000'000'123 shows that the
  // rest of the millisecond is cut off; rounding would give 124.
  const auto t =
      file_clock::from_sys(sys_time<nanoseconds>(nanoseconds(1'700'000'000'123'999'999)));
  fs::last_write_time(game / "mods/a.jar", t);
  // 1000 seconds before 1970 would be -1,000,000 ms; the scan reports 0 instead.
  fs::last_write_time(game / "mods/old.jar",
                      file_clock::from_sys(sys_time<seconds>(seconds(-1000))));
  auto rows = scan("mods");
  EXPECT_EQ(row(rows, "a.jar").modified, 1'700'000'000'123);
  EXPECT_EQ(row(rows, "old.jar").modified, 0);
}

TEST(ContentSort, ByUnicodeLowerCaseComparedBytewiseKeepingListingOrder) {
  std::vector<ContentFile> rows;
  // Lower-cased, "A" and "a" are equal, so the sort must be stable to leave "A" first, as listed.
  // "ab" follows as the longer text, and "Zeta" sorts as "zeta", after "eclair" and not before the
  // lower-case titles.
  for (const char* title : {"Éclair", "b", "A", "Zeta", "İ", "a", "eclair", "ab"}) {
    ContentFile f;
    f.title = title;
    f.key = std::string("mods/") + title;
    rows.push_back(f);
  }
  sort_content_files(rows);
  std::vector<std::string> titles;
  for (const ContentFile& f : rows) titles.push_back(f.title);
  // "İ" lowers to "i" + U+0307; "é" is two bytes above every ASCII letter.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"A", "a", "ab", "b", "eclair", "İ", "Zeta", "Éclair"}));
}

// Two scans of one instance's different folders at once must both land in
// content.json. The loopback answers neither lookup before both have
// arrived, and a large index keeps each save's load-change-save long, so
// without the instance's lock one scan's entries would be overwritten.
TEST(ScanLock, ConcurrentScansOfTwoFoldersLoseNoEntry) {
  // Declared before the server, and so destroyed after it, because the server's handler uses all
  // three variables.
  std::mutex m;
  std::condition_variable arrived;
  int waiting = 0;
  RawHttpServer server([&](const RawRequest& request) {
    // Any other request is answered at once. Holding it back would upset the pairing, which counts
    // hash lookups only.
    if (request.target.find("/version_files") == std::string::npos) return RawReply::text(404, "");
    std::unique_lock lock(m);
    ++waiting;
    arrived.notify_all();
    // Waiting releases the mutex, so the second handler can enter, raise the count to an even
    // number and wake the first. In the next round 3 waits for 4. The time limit keeps a missing
    // partner from hanging the test.
    arrived.wait_for(lock, testing::kPatience, [&] { return waiting % 2 == 0; });
    // An empty object means that no hash is known, so both files become local entries and no
    // project lookup follows.
    return RawReply::with_body("{}");
  });
  TestApp app;
  app.state->endpoints.modrinth_api = *parse_endpoint(server.url("/v2"));
  Instance instance;
  instance.id = "busy";
  ASSERT_TRUE(save_instance(folders(*app.state), instance));
  const fs::path game = resolve_game_dir(folders(*app.state), instance);

  ContentIndex big;
  for (int k = 0; k < 3000; ++k) {
    // These entries have no files behind them. They survive because neither scan covers
    // shaderpacks and pruning stays within the scanned folder.
    ContentEntry& e = big["shaderpacks/s" + std::to_string(k) + ".zip"];
    e.title = "Shader pack number " + std::to_string(k);
    e.sha1 = std::string(40, 'a');
    e.source = "local";
  }
  ASSERT_TRUE(save_content_index(folders(*app.state), instance.id, big));

  for (int round = 0; round < 3; ++round) {
    const std::string r = std::to_string(round);
    // A new file in each folder every round, so each scan has one unknown file and sends exactly
    // one hash lookup to be paired.
    write_text(game / "mods" / ("m" + r + ".jar"), "mod " + r);
    write_text(game / "resourcepacks" / ("p" + r + ".zip"), "pack " + r);
    // Starts as a failure, so a thread that never stored its result is caught by the check after
    // the joins.
    Result<std::vector<ContentFile>> mods = fail(Error::msg("not run"));
    Result<std::vector<ContentFile>> packs = fail(Error::msg("not run"));
    // Each thread writes only its own result; what they share is the saved index, guarded by the
    // content locks both are given.
    std::thread a([&] {
      mods = scan_content(core(*app.state), *app.state->content_locks, instance, "mods");
    });
    std::thread b([&] {
      packs = scan_content(core(*app.state), *app.state->content_locks, instance, "resourcepacks");
    });
    // Both threads must be joined before the results are read, and before the ASSERT, which may
    // leave the test: destroying a thread not yet joined ends the program.
    a.join();
    b.join();
    ASSERT_TRUE(mods && packs);
    ContentIndex after = load_content_index(folders(*app.state), instance.id);
    // Two entries more per round on top of the 3000: 3002 after round 0, 3006 after round 2. A
    // lost entry shows in the count, and the checks below tell which folder lost it.
    EXPECT_EQ(after.size(), 3000u + 2 * (round + 1)) << "round " << round;
    EXPECT_TRUE(after.contains("mods/m" + r + ".jar")) << "round " << round;
    EXPECT_TRUE(after.contains("resourcepacks/p" + r + ".zip")) << "round " << round;
  }
}

}  // namespace
}  // namespace quarn
