// CurseForge's reader on small instance folders: the loader split out of its
// name, the overridden memory, the dates, and the problems it tells.

#include "importer/curseforge.hpp"

#include <gtest/gtest.h>

#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(CurseForgeReader, SplitsTheLoaderNameAndTakesTheOverriddenMemory) {
  CaseFolders f;
  struct Case {
    std::string json;
    FoundVersion version;
    std::string loader;
    // Empty when the loader's name holds no version.
    std::optional<std::string> loader_version;
  };
  // The name is split at its first dash and the loader put in lower case. A tail equal to the game
  // version is then cut: fabric-0.15.3-1.20.1 gives 0.15.3 for game 1.20.1 but keeps 0.15.3-1.20.1
  // for 1.20.2. Nothing before the dash means vanilla, though the version after it is kept. An
  // empty gameVersion is taken as given and leaves the version unknown, while the number 7 isn't a
  // text, so minecraftVersion stands in.
  const Case cases[] = {
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge-47.2.0"}})",
       FoundVersion::exact("1.20.1"), "forge", "47.2.0"},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"fabric-0.15.3-1.20.1"}})",
       FoundVersion::exact("1.20.1"), "fabric", "0.15.3"},
      {R"({"gameVersion":"1.20.2","baseModLoader":{"name":"fabric-0.15.3-1.20.1"}})",
       FoundVersion::exact("1.20.2"), "fabric", "0.15.3-1.20.1"},
      {R"({"gameVersion":"1.20.4","baseModLoader":{"name":"NeoForge-20.4.80"}})",
       FoundVersion::exact("1.20.4"), "neoforge", "20.4.80"},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge"}})",
       FoundVersion::exact("1.20.1"), "forge", std::nullopt},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge-"}})",
       FoundVersion::exact("1.20.1"), "forge", std::nullopt},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":""}})", FoundVersion::exact("1.20.1"),
       "vanilla", std::nullopt},
      {R"({"baseModLoader":{"minecraftVersion":"1.19.2","name":"-0.1"}})",
       FoundVersion::exact("1.19.2"), "vanilla", "0.1"},
      {R"({"gameVersion":"","baseModLoader":{"minecraftVersion":"1.19.2"}})",
       FoundVersion::unknown(), "vanilla", std::nullopt},
      {R"({"gameVersion":7,"baseModLoader":{"minecraftVersion":"1.19.2","name":7}})",
       FoundVersion::exact("1.19.2"), "vanilla", std::nullopt},
      {R"([1,2])", FoundVersion::unknown(), "vanilla", std::nullopt},
  };
  for (const auto& c : cases) {
    // Even the array [1,2] gives a row, since it is valid JSON; its fields just take their
    // defaults.
    auto r = read_curseforge_instance(f.make({{"minecraftinstance.json", c.json}}));
    ASSERT_TRUE(r) << c.json;
    EXPECT_EQ(r->game_version, c.version) << c.json;
    EXPECT_EQ(r->loader, c.loader) << c.json;
    EXPECT_EQ(r->loader_version, c.loader_version) << c.json;
    EXPECT_EQ(r->source, "CurseForge");
  }

  // The three bytes in front are a UTF-8 byte order mark, which must not make the JSON unreadable.
  auto r = read_curseforge_instance(f.make(
      {{"minecraftinstance.json",
        "\xEF\xBB\xBF"
        R"({"name":"  ","gameVersion":"1.12.2",)"
        R"("baseModLoader":{"name":"liteloader-1.12.2"},"lastPlayed":"2024-01-02T03:04:05Z",)"
        R"("isMemoryOverride":true,"allocatedMemory":1024})"}}));
  ASSERT_TRUE(r);
  // A name of blanks counts as none, so the folder's is used: the twelfth made, after the eleven
  // cases above. A case added there changes this number.
  EXPECT_EQ(r->name, "case12");
  // A loader that can't be imported is still listed, with the reason in its problem.
  EXPECT_EQ(r->problem, "liteloader instances aren't supported yet.");
  EXPECT_EQ(r->last_played, 1704164645000);
  EXPECT_EQ(r->memory_mb, 1024u);
  EXPECT_EQ(r->game_dir, fs::path(r->path));
  EXPECT_EQ(r->copy_filter,
            (CopyFilter{false, {"minecraftinstance.json", "profileImage", ".curseclient"}}));

  // The memory is taken only when isMemoryOverride is the boolean true and allocatedMemory a whole
  // number: false, the text "true" and 1024.0 each leave it out.
  for (const char* memory : {R"("isMemoryOverride":false,"allocatedMemory":1024)",
                             R"("isMemoryOverride":"true","allocatedMemory":1024)",
                             R"("isMemoryOverride":true,"allocatedMemory":1024.0)"}) {
    r = read_curseforge_instance(
        f.make({{"minecraftinstance.json",
                 std::string(R"({"lastPlayed":"2024-01-02T03:04:05",)") + memory + "}"}}));
    EXPECT_EQ(r->memory_mb, std::nullopt) << memory;
    // This date lacks the Z of the one above, and without a time zone it isn't read.
    EXPECT_EQ(r->last_played, std::nullopt);
  }
  // Text that doesn't parse gives no row at all.
  EXPECT_FALSE(read_curseforge_instance(f.make({{"minecraftinstance.json", "{"}})));
}

}  // namespace
}  // namespace quarn
