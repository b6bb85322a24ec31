#pragma once
// Quarn's client for the Discord desktop client's local IPC: little-endian
// frames {opcode u32, length u32, JSON body}, a handshake, and the activity
// (rich-presence status) request.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/local_socket.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

inline constexpr std::uint32_t kMaxDiscordFrame = 1 << 20;

class DiscordClient {
 public:
  explicit DiscordClient(std::unique_ptr<LocalSocket> socket) : socket_(std::move(socket)) {}
  LocalSocket& socket() { return *socket_; }

 private:
  std::unique_ptr<LocalSocket> socket_;
};

struct DiscordLimits {
  std::chrono::milliseconds frame{5000};  // one whole frame, read or written
  // One whole request with its replies: a peer that keeps sending other
  // frames cannot hold the connection for ever.
  std::chrono::milliseconds exchange{10000};
  int exchange_frames = 64;
  // Nothing may take longer than this, whatever the limits above allow.
  std::optional<LocalSocket::Deadline> hard_deadline;
};

// Tries discord-ipc-0 … discord-ipc-9 in `dir` (local_ipc_dir() when empty);
// the error of the last attempt when none accepts.
Result<std::unique_ptr<DiscordClient>> connect_discord(const std::string& app_id,
                                                       const std::filesystem::path& dir = {},
                                                       const DiscordLimits& limits = {});

Status write_frame(DiscordClient& c, std::uint32_t opcode, const json::Value& body,
                   const DiscordLimits& limits = {});
Result<std::pair<std::uint32_t, json::Value>> read_frame(DiscordClient& c,
                                                         const DiscordLimits& limits = {});

// Sets the activity, or clears it when absent, and waits for the reply.
Status send_activity(DiscordClient& c, const std::optional<json::Value>& activity,
                     const DiscordLimits& limits = {});

}  // namespace quarn
