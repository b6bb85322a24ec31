// Content keys and kinds, and content.json as the index reads and writes it.

#include "content/content_index.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "content/content_key.hpp"
#include "instances/store.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestApp;
using testing::write_text;

// Checks how content keys such as mods/a.jar resolve to files, how kinds map to folders, and how
// content.json is loaded and saved. The key tests work on bare folders, while the index tests use
// an app's folders and often write the file by hand, to give it contents that a save would not.
// Loading reports no error: an absent or damaged file reads as an empty index, and it is the next
// save that first puts the damaged text aside. Failures are compared by their displayed message.
std::string error_text(const Error& e) {
  return e.display();
}

TEST(ContentKey, RefusesMalformedKeysWithoutLookingAtTheDisk) {
  // The game folder does not exist: a refusal must come before any lookup.
  const fs::path game = "/nonexistent/game";
  // The text of the key decides alone: a..b.jar is refused though it would not leave its folder,
  // and Mods differs from mods. Had a key reached the lookup, the message would say that the file
  // is no longer in the instance folder.
  for (const char* key : {"sodium.jar", "mods/sub/a.jar", "mods/a\\b.jar", "mods/a..b.jar",
                          "mods/..", "config/a.txt", "Mods/a.jar", "mods/", "/a.jar", ""}) {
    auto r = resolve_content_key(game, key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(error_text(r.error()), "Invalid content key") << key;
  }
}

TEST(ContentKey, ResolvesTheEnabledNameFirstThenTheDisabledOne) {
  TempDir dir;
  fs::create_directories(dir / "mods");
  auto missing = resolve_content_key(dir.path(), "mods/a.jar");
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_text(missing.error()), "a.jar is no longer in the instance folder.");

  // The key keeps the plain name, and the result tells through its path and flag that the file
  // found is the disabled one.
  write_text(dir / "mods" / "a.jar.disabled", "x");
  auto disabled = resolve_content_key(dir.path(), "mods/a.jar");
  ASSERT_TRUE(disabled);
  EXPECT_EQ(disabled->path, dir / "mods" / "a.jar.disabled");
  EXPECT_FALSE(disabled->enabled);

  // With both files present the plain name wins and there is no error. Refusing such a pair is
  // left to set_content_enabled.
  write_text(dir / "mods" / "a.jar", "x");
  auto both = resolve_content_key(dir.path(), "mods/a.jar");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->path, dir / "mods" / "a.jar");
  EXPECT_TRUE(both->enabled);
}

TEST(ContentKind, MapsExactlyTheThreeKinds) {
  EXPECT_EQ(*content_folder("mod"), "mods");
  EXPECT_EQ(*content_folder("resourcepack"), "resourcepacks");
  EXPECT_EQ(*content_folder("shader"), "shaderpacks");
  // Kinds are matched exactly: "mods" is a folder and not a kind, and "Mod" fails on its case. The
  // message quotes the input as given, so the empty kind shows as ''.
  for (const char* kind : {"Mod", "mods", "shaders", ""}) {
    auto r = content_folder(kind);
    ASSERT_FALSE(r) << kind;
    EXPECT_EQ(error_text(r.error()), fmt::format("Unsupported content type '{}'", kind));
  }
}

// Sets every member except local_icon to something other than its default, so that a member lost
// on the way to disk and back shows up in a comparison. The installation time needs more than 32
// bits, so a narrower integer would spoil it.
ContentEntry sample_entry() {
  ContentEntry e;
  e.project_id = "AANobbMI";
  e.version_id = "v1";
  e.title = "Sodium";
  e.version_number = "0.5.8";
  e.icon_url = "https://cdn.example/icon.png";
  e.sha1 = std::string(40, 'a');
  e.sha512 = std::string(128, 'b');
  e.size = 123456;
  e.url = "https://cdn.example/sodium.jar";
  e.project_type = "mod";
  e.source = "modrinth";
  e.installed_at = 1700000000123;
  return e;
}

TEST(ContentIndexFile, LoadsAsEmptyWhateverIsWrongWithIt) {
  TestApp app(false);
  const fs::path file = content_index_file(folders(*app.state), "inst");
  EXPECT_TRUE(load_content_index(folders(*app.state), "inst").empty());  // no file
  // In turn: a top level that is not an object, a cut-off text, a negative size, a member repeated
  // inside one entry, text after the end, a byte order mark, and a fractional size. A single bad
  // entry empties the whole index; it is not skipped on its own.
  for (const char* text :
       {"[]", R"({"mods/a.jar": {"title": "A")", R"({"mods/a.jar": {"size": -1}})",
        R"({"mods/a.jar": {"title": "A", "title": "B"}})", R"({"mods/a.jar": {}} x)",
        "\xEF\xBB\xBF{}", R"({"mods/a.jar": {"size": 1.5}})"}) {
    write_text(file, text);
    EXPECT_TRUE(load_content_index(folders(*app.state), "inst").empty()) << text;
  }
}

TEST(ContentIndexFile, ReadsDefaultsIgnoresUnknownKeysAndKeepsTheLaterOfARepeatedKey) {
  TestApp app(false);
  // A key may repeat at the top level, unlike a member inside an entry. The later entry replaces
  // the earlier one whole: "Old" is not merged in, and mods/a.jar ends up equal to a default
  // entry.
  write_text(content_index_file(folders(*app.state), "inst"),
             R"({"mods/a.jar": {"title": "Old"}, "mods/b.jar": {"extra": [1], "size": 5},
                 "mods/a.jar": {}})");
  auto index = load_content_index(folders(*app.state), "inst");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("mods/a.jar"), ContentEntry{});
  EXPECT_EQ(index.at("mods/b.jar").size, 5u);
}

TEST(ContentIndexFile, SavesAllThirteenKeysAndReadsBackTheSameIndex) {
  TestApp app(false);
  EXPECT_TRUE(save_content_index(folders(*app.state), "inst", {}));
  EXPECT_EQ(testing::read_text(content_index_file(folders(*app.state), "inst")), "{}");

  // One nearly full entry and one default entry, so the round trip covers both set and unset
  // members.
  ContentIndex index{{"mods/sodium.jar", sample_entry()}, {"resourcepacks/p.zip", ContentEntry{}}};
  ASSERT_TRUE(save_content_index(folders(*app.state), "inst", index));
  EXPECT_EQ(load_content_index(folders(*app.state), "inst"), index);
  const std::string text = testing::read_text(content_index_file(folders(*app.state), "inst"));
  // Pins the default entry's exact text: unset optional members are written as null instead of
  // being left out, texts as "" and numbers as 0, in a fixed order with two spaces per level.
  EXPECT_NE(
      text.find("  \"resourcepacks/p.zip\": {\n    \"projectId\": null,\n    \"versionId\": null,\n"
                "    \"title\": \"\",\n    \"versionNumber\": null,\n    \"iconUrl\": null,\n"
                "    \"localIcon\": null,\n    \"sha1\": null,\n    \"sha512\": null,\n"
                "    \"size\": 0,\n    \"url\": null,\n    \"projectType\": \"\",\n"
                "    \"source\": \"\",\n    \"installedAt\": 0\n  }"),
      std::string::npos)
      << text;
}

TEST(ContentIndexFile, KeepsADamagedFileAsideBeforeTheFirstSaveOverIt) {
  TestApp app(false);
  const fs::path file = content_index_file(folders(*app.state), "inst");
  // Valid JSON, but the title is a number; a wrong type counts as damage just as broken syntax
  // does.
  write_text(file, R"({"mods/a.jar": {"title": 7}})");
  EXPECT_TRUE(load_content_index(folders(*app.state), "inst").empty());
  // Reads the folder afresh at each call, so the same lambda serves before and after each save.
  auto corrupt_copies = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path().filename().string().starts_with("content.json.corrupt-"))
        found.push_back(testing::read_text(e.path()));
    return found;
  };
  EXPECT_TRUE(corrupt_copies().empty()) << "reading alone must not copy";

  ASSERT_TRUE(save_content_index(folders(*app.state), "inst", {{"mods/b.jar", sample_entry()}}));
  EXPECT_EQ(corrupt_copies(), std::vector<std::string>{R"({"mods/a.jar": {"title": 7}})"});
  // The save before this one left a readable file, so this one adds no copy and the count stays at
  // one.
  ASSERT_TRUE(save_content_index(folders(*app.state), "inst", {}));
  EXPECT_EQ(corrupt_copies().size(), 1u) << "a readable file is replaced without a copy";
}

}  // namespace
}  // namespace quarn
