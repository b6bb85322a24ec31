/*
 * Checks two small text rules of the Forge install: reading a checksum body and naming the
 * installed version.
 */
#include <gtest/gtest.h>

#include "minecraft/forge/install_forge.hpp"

namespace quarn {
namespace {

// The first word must be exactly 40 hex digits and is returned in lower case; a file name may
// follow it. The whole body must still be UTF-8, so a bad byte after a good checksum spoils it.
TEST(InstallerChecksum, FirstWordOfFortyHexDigits) {
  const std::string hex = "0123456789abcdef0123456789abcdef01234567";
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF01234567";
  struct Case {
    std::string body;
    std::optional<std::string> want;
  } cases[] = {
      {hex, hex},
      {upper + "  forge-1.20.1-47.2.0-installer.jar\n", hex},
      {"\n\t " + hex + "\r\n", hex},
      {hex.substr(0, 39), std::nullopt},
      {hex + "8", std::nullopt},
      {hex.substr(0, 39) + "g", std::nullopt},
      {hex + "x file", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {hex + " \xff", std::nullopt},  // not UTF-8
      {"sha1: " + hex, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_checksum(c.body), c.want) << c.body;
}

// Only the exact lower-case "neoforge" gets the short form without the game version.
TEST(ForgeVersionId, ByLoader) {
  EXPECT_EQ(forge_version_id({"forge", "1.20.1", "47.2.0", {}, {}}), "1.20.1-forge-47.2.0");
  EXPECT_EQ(forge_version_id({"neoforge", "1.20.4", "20.4.237", {}, {}}), "neoforge-20.4.237");
  EXPECT_EQ(forge_version_id({"NeoForge", "1.20.4", "1", {}, {}}), "1.20.4-forge-1");
}

}  // namespace
}  // namespace quarn
