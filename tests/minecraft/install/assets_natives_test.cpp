/*
 * Runs native extraction and the asset helpers on real files in temporary folders, with small zip
 * archives and objects built on the spot. The natives tests parse library entries, unpack the
 * archives chosen for an operating system and look at what landed on disk. The assets tests read
 * an index, derive object paths and download items from its hashes, and copy stored objects to the
 * places older games look in.
 */
#include <gtest/gtest.h>

#include "minecraft/install/assets.hpp"
#include "minecraft/install/natives.hpp"
#include "support/os_facts_fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Both results are dereferenced unchecked, so the text has to be a valid JSON array of library
// entries.
std::vector<Library> libraries(const char* text) {
  auto doc = json::parse_document(text);
  return *json::read_as<std::vector<Library>>(*doc, json::Road::Text);
}

TEST(Natives, ExtractsWhatAppliesAndNeverReplaces) {
  TempDir g;
  // `meta-inf.txt` sits beside the real `META-INF/` entries to show that skipping goes by the
  // exact folder name, not by a loose or case-blind prefix.
  write_text(g / "libraries/n/linux.jar", make_zip({{"META-INF/", ""},
                                                    {"META-INF/MANIFEST.MF", "m"},
                                                    {"meta-inf.txt", "lower"},
                                                    {"dir/", ""},
                                                    {"dir/a.so", "A"},
                                                    {"keep.so", "new"}}));
  // Repeats `dir/a.so` with other bytes. The archive of `n:a` is unpacked first, so "A" has to
  // survive this one.
  write_text(g / "libraries/n/other.jar", make_zip({{"dir/a.so", "later"}, {"b.so", "B"}}));
  write_text(g / "libraries/n/win.jar", make_zip({{"w.dll", "W"}}));
  // `n:c` is ruled out on Linux and names an archive that doesn't exist, so extraction would fail
  // if its rule were ignored.
  auto libs = libraries(R"([
    {"name":"n:a:1","natives":{"linux":"l","windows":"w-${arch}"},"downloads":{"classifiers":{
      "l":{"path":"n/linux.jar","url":""},"w-64":{"path":"n/win.jar","url":""}}}},
    {"name":"n:b:1","natives":{"linux":"l"},"downloads":{"classifiers":{"l":{"path":"n/other.jar","url":""}}}},
    {"name":"n:c:1","natives":{"linux":"l"},"rules":[{"action":"allow","os":{"name":"osx"}}],
     "downloads":{"classifiers":{"l":{"path":"n/missing.jar","url":""}}}},
    {"name":"n:d:1","natives":{"linux":"l"},"downloads":{"classifiers":{"l":{"url":""}}}}])");
  fs::path out = g / "natives";
  // Has to be in place before the extraction, which then meets a file it must leave alone although
  // the archive brings "new".
  write_text(out / "keep.so", "old");
  // n:d has no path of its own: n/d/1/d-1-l.jar, which does not exist.
  libs.pop_back();
  ASSERT_TRUE(extract_natives(g.path(), libs, out));
  EXPECT_EQ(read_text(out / "dir/a.so"), "A");
  EXPECT_EQ(read_text(out / "b.so"), "B");
  EXPECT_EQ(read_text(out / "keep.so"), "old");
  EXPECT_EQ(read_text(out / "meta-inf.txt"), "lower");
  EXPECT_FALSE(fs::exists(out / "META-INF"));
  EXPECT_FALSE(fs::exists(out / "w.dll"));

  TempDir win;
  // With Windows facts `w-${arch}` becomes `w-64`, which selects win.jar. `n:b` has no windows
  // entry and is passed over without an error.
  ASSERT_TRUE(extract_natives(g.path(), libs, win / "n", testing::windows_facts()));
  EXPECT_EQ(read_text(win / "n/w.dll"), "W");
}

TEST(Natives, RefusesEscapingNamesAndReportsBrokenArchives) {
  TempDir g;
  // The good entry comes first on purpose: extraction stops at the bad name but doesn't take back
  // what it has already written, so ok.so remains.
  write_text(g / "libraries/e.jar", make_zip({{"ok.so", "1"}, {"../evil.so", "x"}}));
  write_text(g / "libraries/bad.jar", "not a zip");
  auto lib = [](const char* path) {
    return libraries(
        (std::string(
             R"([{"name":"e:e:1","natives":{"linux":"l"},"downloads":{"classifiers":{"l":{"path":")") +
         path + R"(","url":""}}}}])")
            .c_str());
  };
  auto r = extract_natives(g.path(), lib("e.jar"), g / "n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Refusing unsafe path in archive: ../evil.so");
  EXPECT_TRUE(fs::exists(g / "n/ok.so"));
  EXPECT_FALSE(fs::exists(g / "evil.so"));
  // A file that isn't an archive and a file that isn't there are told apart by error kind.
  EXPECT_TRUE(extract_natives(g.path(), lib("bad.jar"), g / "n").error().is(ErrorKind::Zip));
  EXPECT_TRUE(extract_natives(g.path(), lib("none.jar"), g / "n").error().is(ErrorKind::Io));
  EXPECT_FALSE(extract_natives(g.path(), lib("../../x.jar"), g / "n"));
  // No libraries at all still leaves a folder behind, so later steps can count on the directory.
  ASSERT_TRUE(extract_natives(g.path(), {}, g / "empty"));
  EXPECT_TRUE(fs::is_directory(g / "empty"));
}

TEST(Assets, LegacyCopies) {
  TempDir g;
  std::string a = "aaa", b = "bbbb";
  // Objects are stored under the first two digits of their hash, then the full hash.
  write_text(g / "assets/objects" / sha1_hex(a).substr(0, 2) / sha1_hex(a), a);
  write_text(g / "assets/objects" / sha1_hex(b).substr(0, 2) / sha1_hex(b), b);
  AssetIndex index;
  // Two names share one object, so a single stored file has to yield two copies.
  index.objects = {
      {"x/one", {sha1_hex(a), 3}}, {"two", {sha1_hex(b), 4}}, {"same", {sha1_hex(a), 3}}};
  // With neither flag set nothing is copied and the result is a success holding no folder, which
  // differs from an error.
  EXPECT_EQ(*copy_legacy_assets(g.path(), "i", index, g / "game"), std::nullopt);

  index.is_virtual = true;
  auto virt = copy_legacy_assets(g.path(), "legacy", index, g / "game");
  ASSERT_TRUE(virt);
  EXPECT_EQ(**virt, g / "assets/virtual/legacy");
  EXPECT_EQ(read_text(g / "assets/virtual/legacy/x/one"), a);
  EXPECT_EQ(read_text(g / "assets/virtual/legacy/same"), a);

  // `is_virtual` is still set here, so this also shows that the resources folder wins when both
  // flags are on.
  index.map_to_resources = true;
  // Four bytes, just as the index lists for `two`, but other content: the player's own file is not
  // overwritten.
  write_text(g / "game/resources/two", "mine");
  auto res = copy_legacy_assets(g.path(), "legacy", index, g / "game");
  EXPECT_EQ(**res, g / "game/resources");
  EXPECT_EQ(read_text(g / "game/resources/two"), "mine");
  EXPECT_EQ(read_text(g / "game/resources/x/one"), a);

  index.objects["../up"] = {sha1_hex(a), 3};
  EXPECT_EQ(copy_legacy_assets(g.path(), "legacy", index, g / "game").error().display(),
            "Refusing unsafe path in archive: ../up");
}

TEST(Assets, IndexAndItems) {
  // Of two equal names the later one counts, and unknown keys are passed over at both levels.
  auto index = read_asset_index(
      R"({"objects":{"a":{"hash":"h","size":0,"x":1},"a":{"hash":"k","size":2}},"extra":[]})");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->objects.at("a").hash, "k");
  EXPECT_FALSE(index->is_virtual);
  EXPECT_EQ(read_asset_index(R"({"virtual":true})").error().display(),
            "Unexpected data: missing field `objects` at line 1 column 16");
  // An array is taken as the struct's fields in order, hence a complaint about its length rather
  // than its type.
  EXPECT_EQ(read_asset_index("[]").error().detail(),
            "invalid length 0, expected struct AssetIndex with 3 elements at line 1 column 2");

  std::string hash = sha1_hex("");
  auto item = asset_download_item("/g", "https://r.example/", {hash, 0});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->url, "https://r.example/da/" + hash);
  EXPECT_EQ(item->path, "/g/assets/objects/da/" + hash);
  EXPECT_FALSE(item->size);
  EXPECT_EQ(item->sha1, hash);
  // The hash becomes part of a path and an address, so a malformed one has to be refused before
  // either is built.
  for (const char* bad : {"a", "../../../../etc/passwd00000000000000000000", ""})
    EXPECT_FALSE(asset_download_item("/g", "r/", {bad, 1})) << bad;

  // Names out of order find their places too.
  auto unsorted = read_asset_index(
      R"({"objects":{"b":{"hash":"1","size":1},"c":{"hash":"2","size":2},"a":{"hash":"3","size":3}}})");
  ASSERT_TRUE(unsorted);
  EXPECT_EQ(unsorted->objects.size(), 3u);
  EXPECT_EQ(unsorted->objects.begin()->second.hash, "3");
}

TEST(Assets, ObjectPathsJoinAsPathsDo) {
  std::string hash = sha1_hex("x");
  // Comparing the native text is stricter than comparing paths, which treats `/g//assets` and
  // `/g/assets` as equal. The bases cover a trailing slash, an empty path, the root and a dot
  // segment, where joining by hand would easily differ.
  for (const char* base : {"/g", "/g/", "g", "", "/", "/g/./h"}) {
    fs::path expected = fs::path(base) / "assets" / "objects" / hash.substr(0, 2) / hash;
    EXPECT_EQ(asset_object_path(base, hash)->native(), expected.native()) << base;
    EXPECT_EQ(asset_download_item(base, "r/", {hash, 1})->path, expected.native()) << base;
  }
}

}  // namespace
}  // namespace quarn
