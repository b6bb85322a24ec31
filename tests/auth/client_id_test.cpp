/*
 * Checks which client ID a sign-in uses: the player's own when the setting holds more than
 * whitespace, otherwise the built-in GUID. A separate run also has to report a stored copy of the
 * built-in ID as unset.
 */
#include "auth/client_id.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "commands/contexts.hpp"
#include "support/invoke_runner.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

TEST(ClientId, TheBuiltInIdIsAGuidAndThePlayersOwnWinsWhenNotBlank) {
  const std::string builtin = default_msa_client_id();
  EXPECT_TRUE(std::regex_match(builtin, std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")))
      << builtin;
  testing::TestApp app(false);
  EXPECT_EQ(msa_client_id(folders(*app.state)), builtin);
  const std::pair<const char*, std::string> cases[] = {
      {"   ", builtin}, {"", builtin}, {"\u3000 mine\t", "mine"}};
  for (const auto& [set, expected] : cases) {
    app.change_settings([&](Settings& s) { s.msa_client_id = set; });
    EXPECT_EQ(msa_client_id(folders(*app.state)), expected);
  }
}

TEST(ClientId, SetupForgetsAStoredCopyOfTheBuiltInId) {
  testing::TempDir t;
  std::filesystem::create_directories(t / "app.quarn.launcher");
  // The spaces around the ID make the comparison depend on trimming too.
  testing::write_text(t / "app.quarn.launcher" / "settings.json",
                      R"({"msaClientId": " )" + default_msa_client_id() + R"( "})");
  auto run = testing::run_invoke(R"({"id":1,"cmd":"get_settings"})"
                                 "\n",
                                 {}, {"XDG_DATA_HOME=" + t.path().string()});
  EXPECT_EQ(run.reply(1)["value"]["msaClientId"], nullptr) << run.raw;
}

}  // namespace
}  // namespace quarn
