// SQLite's binary JSON as the Modrinth App's database stores its launch
// overrides: any bytes decode to one value within the bounds or to nothing,
// and a value decoded, written again as binary JSON and decoded once more
// is the same value.

#include "importer/sqlite_jsonb.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/check.hpp"

namespace {

using quarn::json::Node;

// One element: the type and the payload's size in as few header bytes as
// the format allows.
void put_element(std::string& out, unsigned type, const std::string& payload) {
  const std::uint64_t size = payload.size();
  if (size <= 11) {
    out.push_back(static_cast<char>(size << 4 | type));
  } else {
    const unsigned width = size <= 0xFF ? 1 : size <= 0xFFFF ? 2 : size <= 0xFFFFFFFF ? 4 : 8;
    const unsigned code = width == 1 ? 12 : width == 2 ? 13 : width == 4 ? 14 : 15;
    out.push_back(static_cast<char>(code << 4 | type));
    for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>(size >> (8 * i)));
  }
  out += payload;
}

// Numbers keep the text they were read from, as JSON5 numbers (which read
// whatever the plain kinds read); texts go as raw text.
std::string encode(const Node& n) {
  std::string out;
  switch (n.type) {
    case Node::Type::Null:
      put_element(out, 0, "");
      break;
    case Node::Type::Bool:
      put_element(out, n.boolean ? 1 : 2, "");
      break;
    case Node::Type::Int:
    case Node::Type::UInt:
      put_element(out, 4, n.text);
      break;
    case Node::Type::Float: {
      // An integer's text beyond 64 bits (or "-0") reads as a float too: it
      // goes back as an integer when it reads as this float that way.
      std::string as_integer;
      put_element(as_integer, 4, n.text);
      auto integer = quarn::decode_jsonb(as_integer);
      if (integer && integer->type == Node::Type::Float && integer->float_value == n.float_value &&
          std::signbit(integer->float_value) == std::signbit(n.float_value))
        out = as_integer;
      else
        put_element(out, 6, n.text);
      break;
    }
    case Node::Type::String:
      put_element(out, 10, n.text);
      break;
    case Node::Type::Array: {
      std::string items;
      for (const Node& item : n.items) items += encode(item);
      put_element(out, 11, items);
      break;
    }
    case Node::Type::Object: {
      std::string members;
      for (const auto& [key, value] : n.members) {
        put_element(members, 10, key);
        members += encode(value);
      }
      put_element(out, 12, members);
      break;
    }
  }
  return out;
}

std::string shown(const Node& n) {
  return quarn::json::to_value(n).dump();
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  auto decoded = quarn::decode_jsonb(quarn::fuzz::as_text(data, size));
  if (!decoded) return 0;
  auto again = quarn::decode_jsonb(encode(*decoded));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK_EQ(shown(*again), shown(*decoded));
  return 0;
}
