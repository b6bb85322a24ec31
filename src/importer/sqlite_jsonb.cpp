/*
 * Decodes a SQLite JSONB blob into the json::Node tree that the rest of the importer reads. An
 * element is a header giving type and size, followed by its payload; JsonbReader::element reads
 * the header and hands the payload to the number or text helpers, or to container, which calls
 * element again for each child. The helpers' json5 flag admits the wider spellings that the JSON5
 * element types may hold. A malformed element anywhere makes the whole result empty. The allowance
 * of values is shared by the entire tree, while depth is counted along each branch.
 */
#include "importer/sqlite_jsonb.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include "util/text.hpp"

namespace quarn {

namespace {

using json::Node;

// The low four bits of an element's first byte. The numbers belong to the stored format and can't
// be rearranged; 13 to 15 are refused.
enum JsonbType : unsigned {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt = 3,
  kInt5 = 4,
  kFloat = 5,
  kFloat5 = 6,
  kText = 7,
  kTextJ = 8,
  kText5 = 9,
  kTextRaw = 10,
  kArray = 11,
  kObject = 12,
};

// A \uXXXX escape's four hex digits at `at`.
std::optional<char32_t> hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  char32_t v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int d = hex_digit_value(s[i]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<char32_t>(d);
  }
  return v;
}

// A line break a JSON5 backslash continues the text over: LF, CR, CR LF,
// U+2028 or U+2029; its length in bytes, or 0.
std::size_t line_break_at(std::string_view s, std::size_t at) {
  // CR LF is tested before the lone CR, otherwise the LF would be left behind as text.
  if (s.substr(at, 2) == "\r\n") return 2;
  if (s[at] == '\n' || s[at] == '\r') return 1;
  if (s.substr(at, 3) == "\xE2\x80\xA8" || s.substr(at, 3) == "\xE2\x80\xA9") return 3;
  return 0;
}

// The character a one-letter escape stands for: JSON's, and with `json5`
// those JSON5 adds.
std::optional<char> letter_escape(char e, bool json5) {
  static constexpr std::pair<char, char> kJson[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},
                                                    {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                                    {'r', '\r'}, {'t', '\t'}};
  static constexpr std::pair<char, char> kJson5[] = {{'\'', '\''}, {'v', '\v'}, {'0', '\0'}};
  for (auto [code, meant] : kJson)
    if (e == code) return meant;
  if (json5)
    for (auto [code, meant] : kJson5)
      if (e == code) return meant;
  return std::nullopt;
}

// A \uXXXX escape at `at` (just after the "u"), with the low half of a
// surrogate pair when one follows; a lone half is U+FFFD. Moves `at` past
// what it read.
std::optional<char32_t> unicode_escape(std::string_view s, std::size_t& at) {
  auto unit = hex4(s, at);
  if (!unit) return std::nullopt;
  at += 4;
  // A low half can't come first. It has been read, so `at` stays past it.
  if (*unit >= 0xDC00 && *unit <= 0xDFFF) return 0xFFFD;
  if (*unit < 0xD800 || *unit > 0xDBFF) return *unit;
  auto low = s.substr(at, 2) == "\\u" ? hex4(s, at + 2) : std::nullopt;
  // When no low half follows, `at` stays just after the first escape, so a next escape that is a
  // character of its own is read in its turn and not lost.
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return 0xFFFD;
  at += 6;
  return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
}

// The text of a payload holding JSON escapes, and with `json5` those JSON5
// adds (\' \v \0 \xHH and a continued line).
std::optional<std::string> unescape_text(std::string_view s, bool json5) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i++];
    if (c != '\\') {
      // Unescaped quotes and control characters can't stand in JSON text.
      if (!json5 && (c == '"' || static_cast<unsigned char>(c) < 0x20)) return std::nullopt;
      out.push_back(c);
      continue;
    }
    if (i == s.size()) return std::nullopt;
    const char e = s[i++];
    if (auto meant = letter_escape(e, json5)) {
      out.push_back(*meant);
    } else if (e == 'u') {
      auto cp = unicode_escape(s, i);
      if (!cp) return std::nullopt;
      append_utf8(out, *cp);
    } else if (json5 && e == 'x') {
      const int hi = i < s.size() ? hex_digit_value(s[i]) : -1;
      const int lo = i + 1 < s.size() ? hex_digit_value(s[i + 1]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      // The two digits name a code point, not a raw byte: \xE9 becomes U+00E9, two bytes in UTF-8.
      append_utf8(out, static_cast<char32_t>(hi * 16 + lo));
      i += 2;
    } else if (const std::size_t brk = json5 ? line_break_at(s, i - 1) : 0; brk > 0) {
      // `i` already stands after the break's first byte, so only the rest is skipped: 1 more for
      // CR LF, 2 for U+2028, none for LF.
      i += brk - 1;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// An integer's text: decimal, or with `json5` also a leading "+" and
// hexadecimal after "0x". Beyond 64 bits it is a float, as the JSON reader
// makes it.
std::optional<Node> integer_node(std::string_view text, bool json5) {
  Node n;
  n.text = std::string(text);
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || (json5 && digits.starts_with('+'))) digits.remove_prefix(1);
  int base = 10;
  if (json5 && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  // Each character must be checked before the conversion, because the float branch below adds up
  // the digits without looking at them again. This also refuses a second sign.
  for (char c : digits)
    if (base == 10 ? (c < '0' || c > '9') : hex_digit_value(c) < 0) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // A negative number may reach 2^63, one more than the largest positive signed value.
  // -9223372036854775808 therefore stays an integer, and -9223372036854775809 becomes a float.
  if (ec == std::errc::result_out_of_range || (negative && magnitude > (std::uint64_t{1} << 63))) {
    n.type = Node::Type::Float;
    double v = 0;
    for (char c : digits) v = v * base + hex_digit_value(c);
    n.float_value = negative ? -v : v;
    return n;
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!negative) {
    n.type = Node::Type::UInt;
    n.uint_value = magnitude;
  } else if (magnitude == 0) {
    n.type = Node::Type::Float;  // "-0", as the JSON reader keeps it
    n.float_value = -0.0;
  } else {
    n.type = Node::Type::Int;
    // Negated while still unsigned, where wrapping is defined: 5 becomes 2^64 - 5, which converts
    // to -5. Negating a signed 2^63 would overflow.
    n.int_value = static_cast<std::int64_t>(0 - magnitude);
  }
  return n;
}

std::optional<Node> float_node(std::string_view text, bool json5) {
  Node n;
  n.type = Node::Type::Float;
  n.text = std::string(text);
  std::string_view number = text;
  if (json5 && number.starts_with('+')) number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  // from_chars reads "inf" and "nan" too, which only JSON5 writes (as
  // Infinity and NaN).
  const char first = number[0] == '-' && number.size() > 1 ? number[1] : number[0];
  // The first character after a minus sign must be a digit, which also refuses ".5" outside JSON5.
  if (!json5 && !(first >= '0' && first <= '9')) return std::nullopt;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(),
                                         n.float_value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    n.float_value = number.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();
    return n;
  }
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return n;
}

// Walks the blob by offsets into a view, so the bytes must outlive the reader. Nodes copy their
// text and don't depend on the blob afterwards.
class JsonbReader {
 public:
  JsonbReader(std::string_view bytes, std::size_t max_values)
      : bytes_(bytes), values_left_(max_values) {}

  std::optional<Node> read_all() {
    std::size_t at = 0;
    auto node = element(at, bytes_.size(), 0);
    // The outermost element must fill the blob exactly; bytes left over after it make the blob
    // invalid.
    if (!node || at != bytes_.size()) return std::nullopt;
    return node;
  }

 private:
  struct Header {
    unsigned type = 0;
    std::size_t payload = 0;  // where the payload starts
    std::size_t size = 0;
  };

  // The header at `at`, its payload lying within `end`.
  std::optional<Header> header(std::size_t at, std::size_t end) const {
    if (at >= end) return std::nullopt;
    const auto first = static_cast<unsigned char>(bytes_[at]);
    Header h;
    h.type = first & 0x0F;
    const unsigned code = first >> 4;
    // Codes 0 to 11 are the size itself; 12, 13, 14 and 15 say that it follows in 1, 2, 4 or 8
    // bytes, highest byte first. The bytes C7 0F thus mean type 7 with code 12, a size of 15 and a
    // payload starting two bytes after `at`.
    std::size_t size_bytes = code <= 11 ? 0 : std::size_t{1} << (code - 12);
    if (end - at - 1 < size_bytes) return std::nullopt;
    std::uint64_t size = code <= 11 ? code : 0;
    for (std::size_t i = 0; i < size_bytes; ++i)
      size = size << 8 | static_cast<unsigned char>(bytes_[at + 1 + i]);
    h.payload = at + 1 + size_bytes;
    // Compared with the room left rather than added to the start, since an eight-byte size could
    // overflow the sum.
    if (size > end - h.payload) return std::nullopt;
    h.size = static_cast<std::size_t>(size);
    return h;
  }

  // Reads one element and moves `at` just past it, which is how container steps from child to
  // child. `end` is the end of the enclosing payload, so a child can't reach beyond its parent.
  std::optional<Node> element(std::size_t& at, std::size_t end, std::size_t depth) {
    // Both limits are checked before anything is read: the depth bounds the recursion, the count
    // bounds the nodes built from a small blob of tiny elements. Object labels use up the count
    // too.
    if (values_left_ == 0 || depth >= kJsonbMaxDepth) return std::nullopt;
    --values_left_;
    auto h = header(at, end);
    if (!h) return std::nullopt;
    at = h->payload + h->size;
    const std::string_view payload = bytes_.substr(h->payload, h->size);
    Node n;
    switch (h->type) {
      case kNull:
      case kTrue:
      case kFalse:
        if (!payload.empty()) return std::nullopt;
        n.type = h->type == kNull ? Node::Type::Null : Node::Type::Bool;
        n.boolean = h->type == kTrue;
        return n;
      case kInt:
      case kInt5:
        return integer_node(payload, h->type == kInt5);
      case kFloat:
      case kFloat5:
        return float_node(payload, h->type == kFloat5);
      case kText:
      case kTextRaw:
        // These two hold their text literally, so a backslash in them is an ordinary character and
        // nothing is unescaped.
        return text_node(std::string(payload));
      case kTextJ:
      case kText5: {
        auto text = unescape_text(payload, h->type == kText5);
        if (!text) return std::nullopt;
        return text_node(std::move(*text));
      }
      case kArray:
      case kObject:
        return container(h->payload, h->payload + h->size, depth, h->type == kObject);
      default:
        return std::nullopt;  // reserved
    }
  }

  static std::optional<Node> text_node(std::string text) {
    // Checked after unescaping, so that each string in the tree is valid UTF-8 whichever text type
    // it came from.
    if (!is_valid_utf8(text)) return std::nullopt;
    Node n;
    n.type = Node::Type::String;
    n.text = std::move(text);
    return n;
  }

  // Labels and values alternate in an object's payload, with no count stored: the children end
  // where the payload does. A label that isn't text, or one with no value after it, spoils the
  // object. Repeated labels are all kept, in order.
  std::optional<Node> container(std::size_t at, std::size_t end, std::size_t depth, bool object) {
    Node n;
    n.type = object ? Node::Type::Object : Node::Type::Array;
    while (at < end) {
      if (!object) {
        auto item = element(at, end, depth + 1);
        if (!item) return std::nullopt;
        n.items.push_back(std::move(*item));
        continue;
      }
      auto label = element(at, end, depth + 1);
      if (!label || label->type != Node::Type::String || at >= end) return std::nullopt;
      auto value = element(at, end, depth + 1);
      if (!value) return std::nullopt;
      n.members.emplace_back(std::move(label->text), std::move(*value));
    }
    return n;
  }

  std::string_view bytes_;
  std::size_t values_left_;
};

}  // namespace

std::optional<json::Node> decode_jsonb(std::string_view bytes, std::size_t max_values) {
  return JsonbReader(bytes, max_values).read_all();
}

}  // namespace quarn
