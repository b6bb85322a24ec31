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
#include "state/folders.hpp"
#include "tasks/app_handle.hpp"
#include "util/json.hpp"

namespace quarn {

class PresenceState;  // presence/presence_state.hpp
struct ServerSeam;    // servers/server_seam.hpp

// What the status is made from: the settings (and the data folder the server
// list is read from), the shell's version and the runtime, the running
// games' sessions, and the server list's seam.
struct PresenceSources : Folders {
  const AppHandle& app_handle;
  PresenceState& presence;
  const std::shared_ptr<const ServerSeam>& servers;
};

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

void run_presence_loop(const PresenceSources& sources, PresenceConfig config = {});
// The loop holds `sources` for the whole run, so what they name lives as
// long.
void spawn_presence_loop(std::shared_ptr<const PresenceSources> sources,
                         std::shared_ptr<std::atomic<bool>> stop = nullptr);

// Takes the connection out of its slot, clears the status over it and closes
// it, giving up when `deadline` passes (also while waiting for the slot).
// Nothing without a presence.
void clear_presence(PresenceState* presence, std::chrono::milliseconds deadline);

json::Value build_activity(std::string_view details, std::string_view state_text,
                           std::int64_t start_ms, std::string_view version);

}  // namespace quarn
