// A server's answer to the status ping, as the bytes come off the socket:
// the packet's VarInts, the status text, and what the UI is sent of it, which
// must be what the status's whole tree gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "servers/address.hpp"
#include "servers/ping_protocol.hpp"
#include "servers/ping_status.hpp"
#include "support/record_checks.hpp"

namespace {

using namespace quarn;

// The bytes in slices of a size the input chooses, as a socket hands them.
class SliceSource : public ByteSource {
 public:
  // Only a view is kept, so the bytes must outlive the source. The slice must be at least 1, or
  // each read would give 0 bytes.
  SliceSource(std::string_view bytes, std::size_t slice) : bytes_(bytes), slice_(slice) {}
  Result<std::size_t> read_some(char* out, std::size_t n) override {
    // A read may return less than asked: with 8 bytes left, a slice of 3 and n of 5, it gives 3.
    // Once the bytes run out it gives 0.
    const std::size_t k = std::min({n, slice_, bytes_.size()});
    std::copy_n(bytes_.data(), k, out);
    bytes_.remove_prefix(k);
    return k;
  }

 private:
  std::string_view bytes_;
  std::size_t slice_;
};

// The status as its whole tree gives it, the way it was read before it was
// read value by value: the last of a repeated key, the description written
// back as received. Counts the description's values into `values`.
std::optional<std::string> status_from_tree(std::string_view text, std::size_t& values) {
  using json::Node;
  auto doc = json::parse_document(text);
  if (!doc) return std::nullopt;
  // Takes and returns null, so a chained lookup through a missing level ends in the field's
  // default instead of a dereference.
  auto member = [](const Node* n, std::string_view key) {
    return n ? json::last_member(*n, key) : nullptr;
  };
  auto whole = [](const Node* n) -> std::optional<std::int64_t> {
    if (!n) return std::nullopt;
    if (n->type == Node::Type::Int) return n->int_value;
    // An unsigned number too large for int64 counts as absent rather than wrapping to a negative,
    // so the caller's default is used.
    if (n->type == Node::Type::UInt && n->uint_value <= INT64_MAX)
      return static_cast<std::int64_t>(n->uint_value);
    return std::nullopt;
  };
  std::function<void(json::Writer&, const Node&)> as_received = [&](json::Writer& w,
                                                                    const Node& n) {
    // Containers count as well as leaves, but keys do not: {"text":"a","extra":[]} adds 3.
    ++values;
    switch (n.type) {
      case Node::Type::Null:
        w.null();
        return;
      case Node::Type::Bool:
        w.value(n.boolean);
        return;
      case Node::Type::String:
        w.value(std::string_view(n.text));
        return;
      case Node::Type::Array:
        w.begin_array();
        for (const Node& item : n.items) as_received(w, item);
        w.end_array();
        return;
      case Node::Type::Object:
        w.begin_object();
        for (const auto& [key, value] : n.members) {
          w.key(key);
          as_received(w, value);
        }
        w.end_object();
        return;
      default:
        // Numbers land here and go out as their source text, so 1.0 is not rewritten as 1.
        w.raw(n.text);
        return;
    }
  };
  ServerStatus s;
  const Node* root = &*doc;
  if (const Node* name = member(member(root, "version"), "name");
      name && name->type == Node::Type::String)
    s.version = name->text;
  s.protocol = whole(member(member(root, "version"), "protocol")).value_or(-1);
  s.players_online = whole(member(member(root, "players"), "online")).value_or(0);
  s.players_max = whole(member(member(root, "players"), "max")).value_or(0);
  if (const Node* d = member(root, "description")) {
    json::Writer w;
    as_received(w, *d);
    s.motd = w.take();
  }
  if (const Node* f = member(root, "favicon");
      f && f->type == Node::Type::String && f->text.starts_with("data:image/png;base64,")) {
    std::string url = f->text;
    // Done after the prefix test, so a line feed inside the prefix itself still rules the icon
    // out.
    std::erase(url, '\n');
    s.favicon = url;
  }
  json::Writer w;
  write_server_status(w, s);
  return w.take();
}

// Reads the text both ways and compares the JSON each would send to the UI, then checks that JSON
// by itself, even where the tree comparison did not apply.
void check_status(std::string_view text) {
  auto status = read_server_status(text);
  std::size_t values = 0;
  const auto from_tree = status_from_tree(text, values);
  // Past this many description values the two readers are allowed to differ, so nothing is
  // compared there.
  if (from_tree && values <= kMaxDescriptionValues) {
    // This call must not return, because status is dereferenced right after it.
    if (!status) fuzz::broken("a status the tree reads is refused", text);
    json::Writer w;
    write_server_status(w, *status);
    fuzz::expect(w.str() == *from_tree, "the status differs from the tree's",
                 w.str() + "\n  vs\n  " + *from_tree);
  }
  if (!status) return;
  json::Writer w;
  write_server_status(w, *status);
  auto doc = json::parse_document(w.str());
  if (!doc) fuzz::broken("the status sent to the UI is not JSON", w.str());
  if (status->favicon)
    fuzz::expect(status->favicon->find('\n') == std::string::npos, "a favicon keeps a line feed");
}

void check_varints(std::string_view bytes) {
  // Slices of 3 bytes split a longer VarInt across reads; the read back below goes byte by byte.
  SliceSource source(bytes, 3);
  PacketReader in(source);
  // Up to four values come from one reader, so each must leave it at the start of the next. Values
  // are compared, not bytes, since the input's encoding may be longer than the one written.
  for (int i = 0; i < 4; ++i) {
    auto v = read_varint(in);
    if (!v) return;
    std::string encoded;
    append_varint(encoded, *v);
    fuzz::expect(!encoded.empty() && encoded.size() <= 5,
                 "a VarInt is written in more than 5 bytes");
    SliceSource again_source(encoded, 1);
    PacketReader again_in(again_source);
    auto again = read_varint(again_in);
    fuzz::expect(again && *again == *v, "a VarInt does not read back");
  }
}

}  // namespace

// Sends the bytes through the packet reader, then directly to the status, VarInt and address
// checks. An empty input has no byte to choose the slice.
extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Gives 1 to 64, never 0. The top value stands for one large read: a first byte of 63 gives 64,
  // which becomes 4096 below.
  const std::size_t slice = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  SliceSource source(bytes, slice == 64 ? 4096 : slice);
  PacketReader in(source);
  if (auto text = read_status_response(in)) {
    fuzz::expect(text->size() <= kMaxStatusBytes, "an oversized status was read");
    check_status(*text);
  }
  // The same bytes again without packet framing, so the status checks are reached even when no
  // valid packet surrounds the text.
  check_status(bytes);
  check_varints(bytes);
  (void)parse_server_address(bytes);
  return 0;
}
