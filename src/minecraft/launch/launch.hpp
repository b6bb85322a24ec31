#pragma once
// A launch request turned into a running game.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/refresh.hpp"
#include "cosmetics/session_token.hpp"
#include "minecraft/install/install.hpp"
#include "minecraft/launch/follow_game.hpp"
#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/session.hpp"
#include "util/error.hpp"

namespace quarn {

// What a launch takes: what installing takes; the credential store of the
// account's token (empty: the desktop's own) and the slot of the cosmetics
// token; the folder of the files shipped beside the program (the companion
// mod); the seam the cosmetics token's identity proof is asked through; and
// the host the started game is followed on.
struct Launcher : Installer {
  const std::shared_ptr<CredentialStore>& credentials;
  CosmeticsSessionSlot& cosmetics_session;
  const std::filesystem::path& resource_dir;
  const std::shared_ptr<const ProofSeam>& proof;
  std::shared_ptr<const GameHost> host;

  Accounts accounts() const { return {*this, credentials}; }
  CosmeticsAuth cosmetics() const { return {*this, cosmetics_session, proof}; }
};

// Replies once Java has started; the game is then followed by its own tasks,
// which hold `launcher.host`.
Status launch_game(const Launcher& launcher, const std::string& id, const LaunchOptions& options,
                   FollowOptions follow = {});

// The companion mod's JVM properties, put just before the main class.
void insert_companion_args(std::vector<std::string>& args, const std::string& main_class,
                           const std::vector<std::string>& extras);

// The launch log's text: tokens never appear in it.
std::string launch_log_text(const std::string& instance_name, const std::string& java,
                            const std::vector<std::string>& args, const std::string& access_token,
                            const std::string& local_time);

}  // namespace quarn
