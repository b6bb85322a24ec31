// Reading a row's source again from its path: each form of path, with "#"
// in folder names and profile keys.

#include <gtest/gtest.h>

#include "importer/import.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

TEST(Reread, EveryFormOfPathFindsItsSourceAgain) {
  TempDir dir;
  const std::string root = dir.path().string();
  // A launcher folder with "#" in its name and in a key, and a profile
  // keyed "folder".
  write_text(dir / "mc#1/launcher_profiles.json",
             R"({"profiles":{"a#b":{"name":"Hash Key","lastVersionId":"1.20.1"},)"
             R"("folder":{"name":"Keyed Folder","lastVersionId":"1.20.1"}}})");
  // A plain game folder, and an instance folder whose name ends in "#folder".
  write_text(dir / "plain/saves/W/level.dat", "w");
  write_text(dir / "inst#folder/instance.cfg", "name=Hash Instance\n");
  write_text(dir / "inst#folder/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})");
  fs::create_directories(dir / "inst#folder/.minecraft");

  const struct {
    std::string path;
    std::optional<std::string> name;  // nothing: not found
    std::string found_path;           // the record's path, which importedFrom takes
  } cases[] = {
      {root + "/mc#1#a#b", "Hash Key", root + "/mc#1#a#b"},
      {root + "/mc#1/launcher_profiles.json#a#b", "Hash Key", root + "/mc#1#a#b"},
      {root + "/mc#1#folder", "Keyed Folder", root + "/mc#1#folder"},
      {root + "/plain#folder", "Your .minecraft worlds & packs", root + "/plain#folder"},
      {root + "/inst#folder", "Hash Instance", root + "/inst#folder"},
      {root + "/mc#1#nobody", std::nullopt, ""},
      {root + "/mc#1#A#B", std::nullopt, ""},
      {root + "/gone#folder", std::nullopt, ""},
      {root + "/plain", std::nullopt, ""},  // its row form is "#folder"
      {root + "/missing", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto found = reread_external_instance(c.path);
    EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.path;
    if (found) {
      EXPECT_EQ(found->path, c.found_path) << c.path;
    }
  }
}

}  // namespace
}  // namespace quarn
