#include "servers/ping_status.hpp"

#include <algorithm>
#include <limits>

namespace quarn {

namespace {

using json::Node;

// A repeated key counts with its last value, as a generic JSON value would.
const Node* member(const Node& object, std::string_view key) {
  return json::last_member(object, key);
}

const Node* member(const Node& object, std::string_view outer, std::string_view inner) {
  const Node* o = member(object, outer);
  return o ? member(*o, inner) : nullptr;
}

// Only an integer as written (no fraction, no exponent) that fits 64 bits.
std::optional<std::int64_t> whole_number(const Node* n) {
  if (n == nullptr) return std::nullopt;
  if (n->type == Node::Type::Int) return n->int_value;
  if (n->type == Node::Type::UInt &&
      n->uint_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(n->uint_value);
  return std::nullopt;
}

std::optional<std::string> png_favicon(const Node* n) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (n == nullptr || n->type != Node::Type::String || !n->text.starts_with(kPrefix))
    return std::nullopt;
  std::string url = n->text;
  std::erase(url, '\n');
  return url;
}

void write_as_received(json::Writer& w, const Node& n) {
  switch (n.type) {
    case Node::Type::Null:
      w.null();
      return;
    case Node::Type::Bool:
      w.value(n.boolean);
      return;
    case Node::Type::Int:
    case Node::Type::UInt:
    case Node::Type::Float:
      w.raw(n.text);
      return;
    case Node::Type::String:
      w.value(std::string_view(n.text));
      return;
    case Node::Type::Array:
      w.begin_array();
      for (const Node& item : n.items) write_as_received(w, item);
      w.end_array();
      return;
    case Node::Type::Object:
      w.begin_object();
      for (const auto& [key, value] : n.members) {
        w.key(key);
        write_as_received(w, value);
      }
      w.end_object();
      return;
  }
}

}  // namespace

Result<ServerStatus> read_server_status(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(Error::msg("The server sent an unreadable status."));
  ServerStatus status;
  if (const Node* name = member(*doc, "version", "name"); name && name->type == Node::Type::String)
    status.version = name->text;
  status.protocol = whole_number(member(*doc, "version", "protocol")).value_or(-1);
  status.players_online = whole_number(member(*doc, "players", "online")).value_or(0);
  status.players_max = whole_number(member(*doc, "players", "max")).value_or(0);
  if (const Node* description = member(*doc, "description")) status.motd = *description;
  status.favicon = png_favicon(member(*doc, "favicon"));
  return status;
}

std::uint32_t latency_ms(std::chrono::steady_clock::duration elapsed) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}

void write_server_status(json::Writer& w, const ServerStatus& status) {
  w.begin_object()
      .member("latencyMs", status.latency_ms)
      .member("version", status.version)
      .member("protocol", status.protocol)
      .member("playersOnline", status.players_online)
      .member("playersMax", status.players_max)
      .key("motd");
  write_as_received(w, status.motd);
  w.member("favicon", status.favicon).end_object();
}

}  // namespace quarn
