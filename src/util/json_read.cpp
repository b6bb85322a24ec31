// Reading nodes: the found-value descriptions, the type errors and the scalar
// readers, worded as the reference reader words them.

#include <fmt/format.h>

#include "util/json.hpp"

namespace quarn::json {

namespace {

// A text as the reference reader quotes it in messages: in double quotes,
// with the quote, the backslash and control characters escaped.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Where plain char is signed, bytes from 0x80 up would be negative, so without the cast they
    // would pass the c < 0x20 test and never equal 0xC2.
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '\0':
        out += "\\0";
        // The continue moves the for loop on to the next byte, so an escaped character skips the
        // tests after the switch.
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xC2 && i + 1 < s.size() &&
               (static_cast<unsigned char>(s[i + 1]) <= 0x9F ||
                static_cast<unsigned char>(s[i + 1]) == 0xAD)) {
      // C1 controls and the soft hyphen are not printable.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      // Bytes of other multi-byte characters pass through one by one, which leaves their UTF-8
      // intact.
      out.push_back(static_cast<char>(c));
    }
  }
  out += '"';
  return out;
}

Position where(const Node& n) {
  // An array or object is reported where it begins; the reader has not
  // taken its bracket yet.
  return n.type == Node::Type::Array || n.type == Node::Type::Object ? n.begin : n.end;
}

}  // namespace

std::string ReadError::text() const {
  // Outside the text road the position is dropped, so callers there may pass an empty one.
  if (road != Road::Text) return message;
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

std::string describe(const Node& n) {
  switch (n.type) {
    case Node::Type::Null:
      return "null";
    case Node::Type::Bool:
      return n.boolean ? "boolean `true`" : "boolean `false`";
    case Node::Type::Int:
      return fmt::format("integer `{}`", n.int_value);
    case Node::Type::UInt:
      return fmt::format("integer `{}`", n.uint_value);
    case Node::Type::Float:
      return fmt::format("floating point `{}`", format_double(n.float_value));
    case Node::Type::String:
      return "string " + debug_quoted(n.text);
    case Node::Type::Array:
      return "sequence";
    case Node::Type::Object:
      return "map";
  }
  return "null";
}

// For a node of the wrong kind; invalid_value is for a kind that fits with a value that doesn't.
// read_usize on -3 gives "invalid value: integer `-3`, expected usize", while on null it gives
// "invalid type: null, expected usize".
ReadError invalid_type(const Node& n, std::string_view expected, Road road) {
  return {fmt::format("invalid type: {}, expected {}", describe(n), expected), where(n), road};
}

ReadError invalid_value(const Node& n, std::string_view expected, Road road) {
  return {fmt::format("invalid value: {}, expected {}", describe(n), expected), where(n), road};
}

namespace detail {

ReadError duplicate_field(std::string_view key, Position at, Road road) {
  return {fmt::format("duplicate field `{}`", key), at, road};
}

ReadError missing_field(std::string_view key, Position at, Road road) {
  return {fmt::format("missing field `{}`", key), at, road};
}

ReadError record_too_short(std::size_t index, std::string_view expecting, std::size_t fields,
                           Position at, Road road) {
  return {fmt::format("invalid length {}, expected {} with {} element{}", index, expecting, fields,
                      fields == 1 ? "" : "s"),
          at, road};
}

// The array must hold more than `fields` items, because the text road indexes the first surplus
// one unchecked: with 2 fields and 3 items that is items[2]. Other roads report the whole length
// instead.
ReadError record_too_long(const Node& array, std::size_t fields, Road road) {
  if (road == Road::Text) return surplus_value(array.items[fields].begin);
  return {fmt::format("invalid length {}, expected fewer elements in array", array.items.size()),
          {},
          road};
}

ReadError surplus_value(Position first) {
  // Reported where the text reader meets the value.
  return {"trailing characters", {first.line, first.column + 1}, Road::Text};
}

}  // namespace detail

ReadResult<std::string> read_string(const Node& n, Road road) {
  if (n.type != Node::Type::String) return std::unexpected(invalid_type(n, "a string", road));
  return n.text;
}

ReadResult<bool> read_bool(const Node& n, Road road) {
  if (n.type != Node::Type::Bool) return std::unexpected(invalid_type(n, "a boolean", road));
  return n.boolean;
}

ReadResult<std::uint32_t> read_u32(const Node& n, Road road) {
  return detail::read_int<std::uint32_t>(n, road);
}

ReadResult<std::uint64_t> read_u64(const Node& n, Road road, std::string_view expected) {
  if (n.type == Node::Type::UInt) return n.uint_value;
  // Both the parser and from_value store integers from zero up as UInt, so an Int node from them
  // is negative: right in kind, out of range. A Float is refused as a type even when whole, such
  // as 1.0.
  if (n.type == Node::Type::Int) return std::unexpected(invalid_value(n, expected, road));
  return std::unexpected(invalid_type(n, expected, road));
}

ReadResult<std::uint64_t> read_usize(const Node& n, Road road) {
  return read_u64(n, road, "usize");
}

ReadResult<std::int64_t> read_i64(const Node& n, Road road) {
  return detail::read_int<std::int64_t>(n, road);
}

ReadResult<float> read_f32(const Node& n, Road road) {
  // Each kind converts straight to the nearest 32-bit value (an integer is not
  // rounded twice through 64 bits); beyond the 32-bit range it is infinite.
  switch (n.type) {
    case Node::Type::UInt:
      return static_cast<float>(n.uint_value);
    case Node::Type::Int:
      return static_cast<float>(n.int_value);
    case Node::Type::Float:
      return static_cast<float>(n.float_value);
    default:
      return std::unexpected(invalid_type(n, "f32", road));
  }
}

ReadResult<double> read_f64(const Node& n, Road road) {
  switch (n.type) {
    case Node::Type::UInt:
      // Integers beyond 2^53 may lose their low digits here: 9007199254740993 becomes
      // 9007199254740992.
      return static_cast<double>(n.uint_value);
    case Node::Type::Int:
      return static_cast<double>(n.int_value);
    case Node::Type::Float:
      return n.float_value;
    default:
      return std::unexpected(invalid_type(n, "f64", road));
  }
}

ReadResult<std::vector<std::string>> read_string_list(const Node& n, Road road) {
  return read_as<std::vector<std::string>>(n, road);
}

ReadResult<TextMap> read_text_map(const Node& n, Road road) {
  if (n.type != Node::Type::Object) return std::unexpected(invalid_type(n, "a map", road));
  TextMap out;
  // Counted by index because key_ends runs parallel to members.
  for (std::size_t m = 0; m < n.members.size(); ++m) {
    const auto& [key, value] = n.members[m];
    // The value is read before the key is checked, so a repeated key with a non-string value
    // reports the type error, not the duplicate.
    auto text = read_string(value, road);
    if (!text) return std::unexpected(std::move(text.error()));
    // A repeat fails the whole map, unlike to_value, where the last value wins.
    if (!out.emplace(key, std::move(*text)).second) {
      // Nodes built by from_value have members but no key_ends, so the position falls back to an
      // empty one.
      Position at = m < n.key_ends.size() ? n.key_ends[m] : Position{};
      return std::unexpected(ReadError{fmt::format("duplicate key `{}`", key), at, road});
    }
  }
  return out;
}

}  // namespace quarn::json
