#pragma once
// A launch request turned into a running game.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minecraft/launch/follow_game.hpp"
#include "minecraft/launch/session.hpp"
#include "util/error.hpp"

namespace quarn {

struct AppState;

// Replies once Java has started; the game is then followed by its own tasks.
Status launch_game(const std::shared_ptr<AppState>& state, const std::string& id,
                   const LaunchOptions& options, FollowOptions follow = {});

// The companion mod's JVM properties, put just before the main class.
void insert_companion_args(std::vector<std::string>& args, const std::string& main_class,
                           const std::vector<std::string>& extras);

// The launch log's text: tokens never appear in it.
std::string launch_log_text(const std::string& instance_name, const std::string& java,
                            const std::vector<std::string>& args, const std::string& access_token,
                            const std::string& local_time);

}  // namespace quarn
