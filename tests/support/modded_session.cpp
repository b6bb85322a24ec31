/*
 * Starts a runner in a temporary home whose endpoints file points at the loopback service, creates
 * one Fabric instance through it, and passes later commands on under rising ids.
 */
#include "support/modded_session.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quarn::testing {

namespace {

// The runner's arguments, once its endpoints file is written in `home`.
std::vector<std::string> pointed_at(const TempDir& home, const ModrinthService& modrinth) {
  write_text(home / "endpoints.json", modrinth.endpoints_json());
  return {"--endpoints", (home / "endpoints.json").string()};
}

}  // namespace

ModdedSession::ModdedSession(const ModrinthService& modrinth, const std::string& name,
                             const std::string& game_version)
    : session_(pointed_at(home_, modrinth), {"XDG_DATA_HOME=" + home_.path().string()}) {
  const json::Value made =
      call("create_instance",
           {{"req", {{"name", name}, {"gameVersion", game_version}, {"loader", "fabric"}}}});
  EXPECT_EQ(made["ok"], true) << made;
  // EXPECT_EQ records the failure but does not leave the constructor.
  if (made["ok"] != true) return;
  id_ = made["value"]["id"];
  game_dir_ = made["value"]["resolvedGameDir"].get<std::string>();
}

json::Value ModdedSession::call(const std::string& cmd, const json::Value& args) {
  return session_.call(next_++, cmd, args);
}

}  // namespace quarn::testing
