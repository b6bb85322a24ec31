/*
 * Checks the two conversions between NeoForge versions and game versions, each with a table of
 * inputs and expected results. Numbers from 25 up use a scheme of their own, where three parts
 * name the game version; 20 and 21 stand for 1.20 and 1.21. An input that fits neither scheme
 * gives no value.
 */
#include "minecraft/loaders/neoforge_game_version.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Maybe = std::optional<std::string>;

TEST(NeoForgeGameVersion, FromTheVersionNumber) {
  std::pair<const char*, Maybe> cases[] = {
      {"21.0.167", "1.21"},
      {"20.4", "1.20.4"},
      {"20.4.80-beta", "1.20.4"},
      {"20.2.3-beta", "1.20.2"},
      {"21.1.1", "1.21.1"},
      {"26.1.0.5-beta", "26.1"},
      {"26.1.1.3", "26.1.1"},
      {"25.1-beta", std::nullopt},
      {"25.1", std::nullopt},
      {"19.2.1", std::nullopt},
      {"20", std::nullopt},
      {"", std::nullopt},
      {"20.x.1", std::nullopt},
      {"20..1", std::nullopt},
      {"+20.1", "1.20.1"},
      {"20.04.1", "1.20.4"},
      {"++20.1", std::nullopt},
      {"-20.1", std::nullopt},
      {"1.20.1-47.1.0", std::nullopt},
      {"4294967295.0.0", "4294967295.0"},
      {"4294967296.0.0", std::nullopt},
      {"20.4294967296", std::nullopt},
      {"25.0.x", std::nullopt},
  };
  for (const auto& [version, game] : cases)
    EXPECT_EQ(neoforge_game_version(version), game) << version;
}

TEST(NeoForgeVersionPrefix, FromTheGameVersion) {
  // A missing last part becomes 0, and the closing dot keeps "20.1." from matching 20.10.5. The
  // text is copied, not reprinted from numbers, so "1.x-y" gives "x-y.0.".
  std::pair<const char*, Maybe> cases[] = {
      {"1.20.4", "20.4."},
      {"1.20.1", "20.1."},
      {"1.21", "21.0."},
      {"1.21.10", "21.10."},
      {"1", std::nullopt},
      {"26.1", "26.1.0."},
      {"26.1.2", "26.1.2."},
      {"25.4.1.7", "25.4.1."},
      {"24.1", std::nullopt},
      {"26", std::nullopt},
      {"24w14a", std::nullopt},
      {"", std::nullopt},
      {"1.", ".0."},
      {"1.x-y", "x-y.0."},
      {"+26.a", "+26.a.0."},
      {"x.1", std::nullopt},
      {"4294967296.1", std::nullopt},
  };
  for (const auto& [game, prefix] : cases) EXPECT_EQ(neoforge_version_prefix(game), prefix) << game;
}

}  // namespace
}  // namespace quarn
