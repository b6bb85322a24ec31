#pragma once
// Discord rich presence: one loop for the whole run rebuilds the status from
// the running games whenever it is woken or its wait runs out, and sends it
// only when it changed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "discord/ipc_client.hpp"
#include "util/json.hpp"

namespace quarn {

struct AppState;

// The Discord application the presence names itself with (a placeholder until
// the project registers its own), and the product page.
inline constexpr const char* kDiscordAppId = "1318265421387436042";
inline constexpr const char* kProductPage = "https://quarn.app";

struct PresenceConfig {
  std::string app_id = kDiscordAppId;
  std::filesystem::path socket_dir;  // empty: the desktop's own
  std::chrono::milliseconds idle_wait{600'000};
  std::chrono::milliseconds server_wait{60'000};
  std::chrono::milliseconds retry_wait{20'000};
  std::chrono::milliseconds min_gap{4'000};
  std::chrono::milliseconds server_recheck{60'000};
  std::chrono::milliseconds ping_deadline{6'000};
  DiscordLimits limits;
  // Tests end the loop through this; the program's loop runs to the end.
  std::shared_ptr<std::atomic<bool>> stop;
};

void run_presence_loop(std::shared_ptr<AppState> state, PresenceConfig config = {});
void spawn_presence_loop(std::shared_ptr<AppState> state,
                         std::shared_ptr<std::atomic<bool>> stop = nullptr);

// Takes the connection out of its slot, clears the status over it and closes
// it, giving up when `deadline` passes (also while waiting for the slot).
void clear_presence(AppState& state, std::chrono::milliseconds deadline);

json::Value build_activity(std::string_view details, std::string_view state_text,
                           std::int64_t start_ms, std::string_view version);

}  // namespace quarn
