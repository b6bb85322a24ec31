// A Fabric game started with cosmetics on: the launch signs in at the
// cosmetics service with a proof, hands the session token and the companion
// mod to the game, and keeps the token out of the launch log.

#include <gtest/gtest.h>

#include <thread>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "cosmetics/session_token.hpp"
#include "platform/memory_credentials.hpp"
#include "support/cosmetics_service.hpp"
#include "support/fake_game.hpp"
#include "support/game_mirror.hpp"
#include "support/sign_in_services.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

constexpr const char* kGameVersion = "1.20.1";
constexpr const char* kLoaderVersion = "0.14.22";

TEST(CosmeticsLaunch, AFabricGameGetsTheCompanionModAndAFreshToken) {
  GameMirror mirror;
  SignInServices services;
  CosmeticsService cosmetics;
  TestApp app;
  mirror.point(app.state->endpoints);
  app.state->endpoints.minecraft_services = services.endpoints().minecraft_services;
  app.state->endpoints.cosmetics = cosmetics.endpoint();
  app.state->credentials = std::make_shared<MemoryCredentialStore>();
  services.answer(kCertificatesPath, 200, certificates_json());
  cosmetics.require_key(player_keys().public_der);

  // The fake game stands in for the client and for Fabric's own launcher.
  mirror.replace_client(kGameVersion, read_text(fake_game_jar()), "FakeGame");
  const auto profile_path = mirror.fabric_profile_path(kGameVersion, kLoaderVersion);
  Value profile = Value::parse(mirror.body(profile_path));
  profile["mainClass"] = "FakeGame";
  mirror.put(profile_path, profile.dump());

  const auto jar = app.state->resource_dir / "resources/mods/quarn-cosmetics-1.20.jar";
  write_text(jar, "companion mod");
  app.change_settings([](Settings& s) {
    s.cosmetics = true;
    s.memories = false;
  });
  ASSERT_TRUE(save_accounts(app.state->data_dir,
                            {Account{kProfileId, "Steve", 1, std::nullopt, std::nullopt}}));
  ASSERT_TRUE(testing::store_secrets(
      secret_store(*app.state),
      {{kProfileId, Secret{"MSA-REFRESH", "MC-SECRET-TOKEN", unix_time_ms() + 86'400'000, "x"}}}));

  auto made = app.invoke("create_instance", {{"req",
                                              {{"name", "Fabric cosmetics"},
                                               {"gameVersion", kGameVersion},
                                               {"loader", "fabric"},
                                               {"loaderVersion", kLoaderVersion}}}});
  ASSERT_TRUE(made.ok) << made.json;
  Value inst = Value::parse(made.json);
  inst["javaPath"] = java_executable().string();
  inst["jvmArgs"] = fake_game_script(app.dir.path() / "script.txt", {"exit 0"});
  ASSERT_TRUE(app.invoke("update_instance", {{"instance", inst}}).ok);
  const std::string id = inst["id"];

  auto launched = app.invoke("launch_instance", {{"id", id}, {"options", nullptr}});
  ASSERT_TRUE(launched.ok) << launched.json;
  for (int i = 0; i < 600 && app.shell->events_named("game://exited").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(app.shell->events_named("game://exited").empty());

  ASSERT_EQ(cosmetics.tokens().size(), 1u);
  EXPECT_EQ(cosmetics.refusals(), std::vector<std::string>{});
  const std::string token = cosmetics.tokens()[0];
  auto held = app.state->cosmetics_session->entry.copy();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->token, token);
  EXPECT_EQ(held->uuid, kProfileId);
  auto auth = cosmetics.requests("/v1/auth");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(Value::parse(auth[0].body)["name"], "Steve");

  std::string game_dir =
      Value::parse(app.invoke("get_instance", {{"id", id}}).json)["resolvedGameDir"];
  auto jvm = read_fake_game_capture(game_dir)["jvm"];
  ASSERT_TRUE(jvm.is_array()) << game_dir;
  auto has = [&](const std::string& arg) {
    return std::find(jvm.begin(), jvm.end(), arg) != jvm.end();
  };
  EXPECT_TRUE(has("-Dquarn.cosmetics.token=" + token)) << jvm;
  EXPECT_TRUE(has("-Dfabric.addMods=" + jar.string())) << jvm;

  auto log = read_text(std::filesystem::path(game_dir) / "logs/quarn-launch.txt");
  EXPECT_NE(log.find("\n-Dquarn.cosmetics.token=<hidden>\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("MC-SECRET-TOKEN"), std::string::npos);
}

}  // namespace
}  // namespace quarn
