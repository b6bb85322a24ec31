/*
 * Covers how a library's Maven coordinate and download entries become a relative path and an
 * address, and how such names are kept inside their folder. The artifact functions prefer what the
 * document states and fall back to a path built from the coordinate; `document_path` and
 * `check_file_name` then refuse names that would lead elsewhere.
 */
#include "minecraft/install/library_paths.hpp"

#include <gtest/gtest.h>

#include "support/os_facts_fixtures.hpp"
#include "util/paths.hpp"

namespace quarn {
namespace {

// For well-formed literals: neither result is checked before it is dereferenced.
Library lib(const char* json_text) {
  auto doc = json::parse_document(json_text);
  return *json::read_as<Library>(*doc, json::Road::Text);
}

TEST(LibraryPaths, MavenPath) {
  // Dots in the group become folders, a fourth part is appended to the file name and a fifth is
  // ignored. The extension is whatever follows the first `@`, so `a:b:1@x@y` ends in `.x@y`, and
  // it is `jar` without one. Fewer than three parts give no path, but an empty part is accepted.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a.b:c:1.0", "a/b/c/1.0/c-1.0.jar"},
      {"a.b:c:1.0:natives-windows", "a/b/c/1.0/c-1.0-natives-windows.jar"},
      {"a.b:c:1.0@zip", "a/b/c/1.0/c-1.0.zip"},
      {"a.b:c:1.0:x:y", "a/b/c/1.0/c-1.0-x.jar"},
      {"a.b:c", std::nullopt},
      {"a:b:1@x@y", "a/b/1/b-1.x@y"},
      {"a:b:1@", "a/b/1/b-1."},
      {"a::1.2.3", "a//1.2.3/-1.2.3.jar"},
  };
  for (const auto& [coord, path] : cases) EXPECT_EQ(maven_path(coord), path) << coord;
}

TEST(LibraryPaths, MainFile) {
  const std::string root = "https://libs.example/";
  auto from_artifact = library_artifact(
      lib(R"({"name":"g:a:1","downloads":{"artifact":{"url":"u","sha1":"s","size":3}}})"), root);
  ASSERT_TRUE(from_artifact);
  EXPECT_EQ(from_artifact->path, "g/a/1/a-1.jar");
  EXPECT_EQ(from_artifact->url, "u");
  EXPECT_EQ(from_artifact->size, 3u);
  // Natives with classifiers and no artifact mean there is no main jar to fetch. The next case has
  // empty classifiers and no natives, and does get one.
  EXPECT_FALSE(library_artifact(
      lib(R"({"name":"g:a:1","natives":{},"downloads":{"classifiers":{"c":{"url":"u"}}}})"), root));
  auto no_natives =
      library_artifact(lib(R"({"name":"g:a:1","downloads":{"classifiers":{}}})"), root);
  EXPECT_EQ(no_natives->url, "https://libs.example/g/a/1/a-1.jar");
  // A library's own address replaces the root, and a slash is added where it lacks one.
  EXPECT_EQ(library_artifact(lib(R"({"name":"g:a:1","url":"https://m.example/x"})"), root)->url,
            "https://m.example/x/g/a/1/a-1.jar");
  EXPECT_EQ(
      library_artifact(lib(R"({"name":"g:a:1","url":"https://m.example/x/","sha1":"s"})"), root)
          ->url,
      "https://m.example/x/g/a/1/a-1.jar");
  EXPECT_EQ(library_artifact(lib(R"({"name":"g:a:1","url":""})"), root)->url, "/g/a/1/a-1.jar");
  EXPECT_FALSE(library_artifact(lib(R"({"name":"g:a"})"), root));
}

TEST(LibraryPaths, NativeArchiveFollowsTheFacts) {
  // Both `${arch}` marks are filled, giving `natives-windows-64-64`. That entry has no path, so
  // one is built from the coordinate with the classifier appended, while the linux entry's stated
  // path is used unchanged.
  auto l = lib(
      R"({"name":"o.l:p:2.9","natives":{"linux":"natives-linux","windows":"natives-windows-${arch}-${arch}"},
    "downloads":{"classifiers":{"natives-linux":{"path":"x/l.jar","url":"ul"},"natives-windows-64-64":{"url":"uw"}}}})");
  auto win = natives_artifact(l, testing::windows_facts());
  ASSERT_TRUE(win);
  EXPECT_EQ(win->path, "o/l/p/2.9/p-2.9-natives-windows-64-64.jar");
  EXPECT_EQ(win->url, "uw");
  auto here = natives_artifact(l);
  ASSERT_TRUE(here);
  EXPECT_EQ(here->path, "x/l.jar");
  // No classifier for this system, and below it a classifier without downloads: both mean no
  // archive, not an error.
  EXPECT_FALSE(natives_artifact(
      lib(R"({"name":"g:a:1","natives":{"osx":"c"},"downloads":{"classifiers":{"c":{}}}})")));
  EXPECT_FALSE(natives_artifact(lib(R"({"name":"g:a:1","natives":{"linux":"c"}})")));
}

TEST(LibraryPaths, AssetAddress) {
  EXPECT_EQ(asset_url("https://r.example/", "abcdef"), "https://r.example/ab/abcdef");
}

TEST(LibraryPaths, NamesFromDocumentsStayInside) {
  const std::filesystem::path base = "/g/libraries";
  EXPECT_EQ(*document_path(base, "a/b.jar"), "/g/libraries/a/b.jar");
  // `a/../../x` starts inside but climbs out, and `.` would name the base folder itself. Backslash
  // and drive forms are refused on Linux too, where they would be ordinary characters.
  for (const char* bad :
       {"", ".", "./", "../x", "a/../../x", "/etc/passwd", "C:\\x", "a\\..\\..\\x"})
    EXPECT_FALSE(document_path(base, bad)) << bad;
  EXPECT_EQ(document_path(base, "../x").error().display(), "Refusing unsafe path in archive: ../x");
  // What a three-dot coordinate would otherwise make of the join.
  EXPECT_FALSE(document_path(base, *maven_path("..:..:..")));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(check_file_name(bad)) << bad;
  // The explicit length keeps the null byte in the name; built from the bare literal, the view
  // would stop at `a`.
  EXPECT_FALSE(check_file_name(std::string_view("a\0b", 3)));
  EXPECT_TRUE(check_file_name("fabric-loader-0.14.22-1.20.1"));
}

}  // namespace
}  // namespace quarn
