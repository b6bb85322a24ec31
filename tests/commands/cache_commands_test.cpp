/*
 * Fills a data directory, runs clear_cache and lists what is left, to pin down both what the
 * command removes and what it must leave alone.
 */
#include <gtest/gtest.h>

#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;
using testing::write_text;

TEST(ClearCache, RemovesTheSixCacheFoldersAndNothingElse) {
  TestApp app(false);
  const fs::path cache = app.state->data_dir / "cache";
  for (const char* name : {"textures", "icons", "packicons", "installers", "modpacks", "panorama"})
    write_text(cache / name / "deep" / "file.bin", "x");
  // Three near misses: a file directly in the cache folder, a cache subfolder that isn't on the
  // list, and a folder beside the cache.
  write_text(cache / "patch-notes.json", "{}");
  write_text(cache / "skins" / "kept.png", "x");
  write_text(app.state->data_dir / "backgrounds" / "kept.png", "x");

  EXPECT_EQ(app.invoke("clear_cache").json, "null");

  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(app.state->data_dir))
    if (e.is_regular_file()) left.push_back(fs::relative(e.path(), app.state->data_dir).string());
  // Directory iteration has no fixed order, so the paths are sorted before they are compared with
  // the literal list.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"backgrounds/kept.png", "cache/patch-notes.json",
                                            "cache/skins/kept.png"}));
}

TEST(ClearCache, NothingToRemoveIsNoFailure) {
  TestApp app(false);
  EXPECT_EQ(app.invoke("clear_cache").json, "null");
  // The command must not create the folder it was asked to clear.
  EXPECT_FALSE(fs::exists(app.state->data_dir / "cache"));
}

}  // namespace
}  // namespace quarn
