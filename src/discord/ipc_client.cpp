/*
 * Talks to the local Discord client over its IPC socket in frames of an opcode, a length and a
 * JSON body. connect_discord tries the numbered sockets until one answers the handshake with
 * READY, and the client it returns is what send_activity needs. Every frame goes through
 * write_frame or read_frame, which limit its time by limits.frame and by the hard deadline when
 * one is set.
 */
#include "discord/ipc_client.hpp"

#include <cstring>

#include "platform/random.hpp"
#include "platform/this_process.hpp"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the earlier of the two: with `t` five seconds away and a hard deadline two seconds away,
// the result is two seconds away.
LocalSocket::Deadline bounded(Clock::time_point t, const DiscordLimits& limits) {
  if (limits.hard_deadline && *limits.hard_deadline < t) return *limits.hard_deadline;
  return t;
}

// Least significant byte first, whatever the machine's own order: 300 is written as 2C 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each byte is widened before its shift; as an int, a top byte of 0x80 or more shifted by 24
// wouldn't fit.
std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Accepts any JSON value, null included, so callers can look into a reply without checking its
// shape first.
std::optional<std::string> string_at(const json::Value& v, const char* key) {
  if (!v.is_object()) return std::nullopt;
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const json::Value* object_at(const json::Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  if (it == v.end() || !it->is_object()) return nullptr;
  return &*it;
}

}  // namespace

Status write_frame(DiscordClient& c, std::uint32_t opcode, const json::Value& body,
                   const DiscordLimits& limits) {
  json::Writer w;
  w.value(body);
  const std::string& text = w.str();
  std::string frame;
  put_u32(frame, opcode);
  put_u32(frame, static_cast<std::uint32_t>(text.size()));
  frame += text;
  return c.socket().write_all(frame, bounded(Clock::now() + limits.frame, limits));
}

Result<std::pair<std::uint32_t, json::Value>> read_frame(DiscordClient& c,
                                                         const DiscordLimits& limits) {
  // One deadline covers header and body together, so a slow header leaves less time for the rest.
  auto deadline = bounded(Clock::now() + limits.frame, limits);
  unsigned char header[8];
  TRY(c.socket().read_exact(reinterpret_cast<char*>(header), 8, deadline));
  std::uint32_t opcode = get_u32(header);
  std::uint32_t length = get_u32(header + 4);
  // The length comes from the other side and could claim up to 4,294,967,295 bytes, so it is
  // checked before the buffer is allocated. The body stays unread after this error, which leaves
  // the stream in the middle of a frame.
  if (length > kMaxDiscordFrame) return fail(Error::io("Discord sent an oversized frame"));
  std::string body(length, '\0');
  TRY(c.socket().read_exact(body.data(), length, deadline));
  json::Value value = nullptr;
  // A body that doesn't parse becomes null instead of an error. It has been read in full, so the
  // next frame can still be read.
  if (auto parsed = json::parse_value(body)) value = std::move(*parsed);
  return std::pair{opcode, std::move(value)};
}

Result<std::unique_ptr<DiscordClient>> connect_discord(const std::string& app_id,
                                                       const std::filesystem::path& dir,
                                                       const DiscordLimits& limits) {
  const auto base = dir.empty() ? local_ipc_dir() : dir;
  Error last = Error::io("no Discord socket");
  // A failure at one number moves on to the next, and `last` keeps the most recent error for when
  // none works. Each socket that connects may take up to two frame limits, one for the write and
  // one for the read.
  for (int n = 0; n <= 9; ++n) {
    auto socket = LocalSocket::connect_own(base / ("discord-ipc-" + std::to_string(n)));
    if (!socket) {
      last = socket.error();
      continue;
    }
    auto client = std::make_unique<DiscordClient>(std::move(*socket));
    json::Value hello = {{"v", 1}, {"client_id", app_id}};
    if (auto s = write_frame(*client, 0, hello, limits); !s) {
      last = s.error();
      continue;
    }
    auto reply = read_frame(*client, limits);
    if (!reply) {
      last = reply.error();
      continue;
    }
    const auto& [op, body] = *reply;
    if (op == 1 && string_at(body, "evt") == "READY") return client;
    // The reason may stand at the top level of the body or inside "data"; the top level is tried
    // first.
    std::optional<std::string> reason = string_at(body, "message");
    if (!reason)
      if (const auto* data = object_at(body, "data")) reason = string_at(*data, "message");
    last = Error::msg("Discord refused the connection: " + reason.value_or("no reason given"));
  }
  return fail(last);
}

Status send_activity(DiscordClient& c, const std::optional<json::Value>& activity,
                     const DiscordLimits& limits) {
  const std::string nonce = uuid_v4();
  json::Value request = {{"cmd", "SET_ACTIVITY"},
                         {"args",
                          {{"pid", static_cast<std::int64_t>(this_process_id())},
                           {"activity", activity ? *activity : json::Value(nullptr)}}},
                         {"nonce", nonce}};
  DiscordLimits within = limits;
  // Narrows the copy's hard deadline to the whole exchange, so the frames below share one time
  // budget instead of each getting a full frame limit.
  within.hard_deadline = bounded(Clock::now() + limits.exchange, limits);
  TRY(write_frame(c, 1, request, within));
  // Frames that aren't the answer count too, so a peer that keeps sending others can't hold the
  // loop open.
  for (int frames = 0; frames < limits.exchange_frames; ++frames) {
    auto reply = TRY(read_frame(c, within));
    auto& [op, body] = reply;
    // The fresh nonce ties the answer to this request; a reply bearing another one is passed over.
    if (op == 1 && string_at(body, "nonce") == nonce) {
      if (string_at(body, "evt") == "ERROR") {
        const auto* data = object_at(body, "data");
        auto message = data ? string_at(*data, "message") : std::nullopt;
        return fail(Error::msg(message.value_or("Discord rejected the status")));
      }
      return ok();
    }
    if (op == 2) return fail(Error::io("Discord closed the connection"));
    // Opcode 3 is answered with opcode 4 and the same body, after which the wait for the answer
    // goes on.
    if (op == 3) TRY(write_frame(c, 4, body, within));
  }
  return fail(Error::io("Discord sent too many frames without answering"));
}

}  // namespace quarn
