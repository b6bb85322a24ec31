#include "servers/ping_status.hpp"

#include <algorithm>
#include <limits>

namespace quarn {

namespace {

using json::Node;
using json::TextReader;
using Step = std::expected<void, json::ReadError>;

// Only an integer as written (no fraction, no exponent) that fits 64 bits.
std::optional<std::int64_t> whole_number(const Node& n) {
  if (n.type == Node::Type::Int) return n.int_value;
  if (n.type == Node::Type::UInt &&
      n.uint_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(n.uint_value);
  return std::nullopt;
}

std::optional<std::string> png_favicon(const Node& n) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (n.type != Node::Type::String || !n.text.starts_with(kPrefix)) return std::nullopt;
  std::string url = n.text;
  std::erase(url, '\n');
  return url;
}

// The next value when it is a scalar; none (the value passed over, no tree
// made of it) for an array or an object, which no scalar member may be.
Step scalar(TextReader& in, std::optional<Node>& out) {
  out.reset();
  const int c = in.peek();
  if (c == '[' || c == '{') return in.skip();
  auto n = in.value();
  if (!n) return std::unexpected(std::move(n.error()));
  out = std::move(*n);
  return {};
}

// Calls `member` for each member of the object that comes next, and passes
// over anything else; true when it was an object.
template <class F>
std::expected<bool, json::ReadError> each_member(TextReader& in, F&& member) {
  if (in.peek() != '{') {
    if (auto r = in.skip(); !r) return std::unexpected(std::move(r.error()));
    return false;
  }
  if (auto r = in.enter(); !r) return std::unexpected(std::move(r.error()));
  std::string key;
  json::Position key_end;
  for (bool first = true;; first = false) {
    auto more = in.next_member(first, key, key_end);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return true;
    if (auto r = member(key); !r) return std::unexpected(std::move(r.error()));
  }
}

// The next value written as received: members in the server's order, a
// repeated key kept, numbers as spelt. Every value counts against `left`.
Step copy_as_received(TextReader& in, json::Writer& w, std::size_t& left) {
  if (left == 0) return std::unexpected(in.fault_here("too many values"));
  --left;
  const int c = in.peek();
  if (c == '[') {
    if (auto r = in.enter(); !r) return r;
    w.begin_array();
    for (bool first = true;; first = false) {
      auto more = in.next_item(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto r = copy_as_received(in, w, left); !r) return r;
    }
    w.end_array();
    return {};
  }
  if (c == '{') {
    w.begin_object();
    auto read = each_member(in, [&](const std::string& key) -> Step {
      w.key(key);
      return copy_as_received(in, w, left);
    });
    if (!read) return std::unexpected(std::move(read.error()));
    w.end_object();
    return {};
  }
  auto n = in.value();
  if (!n) return std::unexpected(std::move(n.error()));
  switch (n->type) {
    case Node::Type::Null:
      w.null();
      break;
    case Node::Type::Bool:
      w.value(n->boolean);
      break;
    case Node::Type::String:
      w.value(std::string_view(n->text));
      break;
    default:
      w.raw(n->text);
      break;
  }
  return {};
}

// A repeated key counts with its last value, as a generic JSON value would:
// each member read starts from the defaults of what it sets.
Step read_root_member(TextReader& in, const std::string& key, ServerStatus& status) {
  std::optional<Node> n;
  if (key == "version") {
    status.version.clear();
    status.protocol = -1;
    auto read = each_member(in, [&](const std::string& inner) -> Step {
      if (inner == "name") {
        if (auto r = scalar(in, n); !r) return r;
        status.version = n && n->type == Node::Type::String ? n->text : std::string();
        return {};
      }
      if (inner == "protocol") {
        if (auto r = scalar(in, n); !r) return r;
        status.protocol = (n ? whole_number(*n) : std::nullopt).value_or(-1);
        return {};
      }
      return in.skip();
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return {};
  }
  if (key == "players") {
    status.players_online = 0;
    status.players_max = 0;
    auto read = each_member(in, [&](const std::string& inner) -> Step {
      std::int64_t* count = inner == "online" ? &status.players_online
                            : inner == "max"  ? &status.players_max
                                              : nullptr;
      if (!count) return in.skip();
      if (auto r = scalar(in, n); !r) return r;
      *count = (n ? whole_number(*n) : std::nullopt).value_or(0);
      return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return {};
  }
  if (key == "description") {
    json::Writer w;
    std::size_t left = kMaxDescriptionValues;
    if (auto r = copy_as_received(in, w, left); !r) return r;
    status.motd = w.take();
    return {};
  }
  if (key == "favicon") {
    if (auto r = scalar(in, n); !r) return r;
    status.favicon = n ? png_favicon(*n) : std::nullopt;
    return {};
  }
  return in.skip();
}

}  // namespace

Result<ServerStatus> read_server_status(std::string_view text) {
  TextReader in(text);
  ServerStatus status;
  auto read =
      each_member(in, [&](const std::string& key) { return read_root_member(in, key, status); });
  if (!read || !in.finish()) return fail(Error::msg("The server sent an unreadable status."));
  // A root that is no object gives every default.
  if (!*read) return ServerStatus{};
  return status;
}

std::uint32_t latency_ms(std::chrono::steady_clock::duration elapsed) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}

namespace {

// The description goes out as the server wrote it.
void write_motd(json::Writer& w, const std::string& motd) {
  w.raw(motd);
}

const std::vector<json::Field<ServerStatus>>& status_fields() {
  static const std::vector<json::Field<ServerStatus>> fields{
      json::field("latencyMs", &ServerStatus::latency_ms),
      json::field("version", &ServerStatus::version),
      json::field("protocol", &ServerStatus::protocol),
      json::field("playersOnline", &ServerStatus::players_online),
      json::field("playersMax", &ServerStatus::players_max),
      json::typed(json::field("motd", &ServerStatus::motd, json::read_string, write_motd),
                  "unknown"),
      json::field("favicon", &ServerStatus::favicon),
  };
  return fields;
}

}  // namespace

void write_server_status(json::Writer& w, const ServerStatus& status) {
  json::write_record(w, status, status_fields());
}

void write_node(json::Writer& w, const ServerStatus& status) {
  write_server_status(w, status);
}

std::string ts_node(json::TsSink& ts, std::type_identity<ServerStatus>) {
  return json::ts_record(ts, "ServerStatus", status_fields());
}

}  // namespace quarn
