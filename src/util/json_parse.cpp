// Reading road 1: JSON text to a Node tree, with the reference reader's error
// texts and positions. A position is the line and the column of the last
// character read (column 0 right after a line break); "peek" errors point at
// the character that could not be taken.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>

#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn::json {

namespace {

constexpr const char* kEofWhileParsingList = "EOF while parsing a list";
constexpr const char* kEofWhileParsingObject = "EOF while parsing an object";
constexpr const char* kEofWhileParsingString = "EOF while parsing a string";
constexpr const char* kEofWhileParsingValue = "EOF while parsing a value";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedSomeIdent = "expected ident";
constexpr const char* kExpectedSomeValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidUnicodeCodePoint = "invalid unicode code point";
constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeAString = "key must be a string";
constexpr const char* kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kRecursionLimitExceeded = "recursion limit exceeded";
constexpr const char* kTooManyValues = "too many values";

using Step = std::expected<void, ReadError>;

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    auto step = utf8_step(s, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

}  // namespace

namespace detail {

class Parser {
 public:
  explicit Parser(std::string_view text, std::size_t max_values = kDocumentValueBudget)
      : s_(text), budget_(max_values), values_left_(max_values) {}

  ReadResult<Node> document() {
    Node root;
    if (auto r = count_value(); !r) return std::unexpected(std::move(r.error()));
    if (auto r = value(root); !r) return std::unexpected(std::move(r.error()));
    if (auto r = finish(); !r) return std::unexpected(std::move(r.error()));
    return root;
  }

  // After the top value: only white space may follow.
  Step finish() {
    if (skip_ws() >= 0) return std::unexpected(peek_error(kTrailingCharacters));
    return {};
  }

  // Skips blanks, tabs, line feeds and carriage returns; returns peek().
  int skip_ws() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
      ++i_;
    }
    return peek();
  }

  // Where the next value begins (Node::begin), or where the last one taken
  // ends (Node::end) when nothing but its last character was read since.
  Position here() { return at(i_); }

  Step value(Node& n) {
    int c = skip_ws();
    if (c < 0) return std::unexpected(peek_error(kEofWhileParsingValue));
    n.begin = at(i_);
    Step r;
    switch (c) {
      case 'n':
        ++i_;
        n.type = Node::Type::Null;
        r = ident("ull");
        break;
      case 't':
        ++i_;
        n.type = Node::Type::Bool;
        n.boolean = true;
        r = ident("rue");
        break;
      case 'f':
        ++i_;
        n.type = Node::Type::Bool;
        r = ident("alse");
        break;
      case '"':
        ++i_;
        n.type = Node::Type::String;
        r = string(n.text);
        break;
      case '[':
        r = array(n);
        break;
      case '{':
        r = object(n);
        break;
      default:
        if (c == '-' || is_digit(c)) {
          r = number(n);
          break;
        }
        return std::unexpected(peek_error(kExpectedSomeValue));
    }
    if (!r) return r;
    n.end = at(i_);
    return {};
  }

  // Reads the next value as value() does, with the same faults, and keeps
  // none of it.
  Step skip() {
    const int c = skip_ws();
    if (c != '[' && c != '{') {
      Node scalar;
      return value(scalar);
    }
    if (auto r = enter(); !r) return r;
    for (bool first = true;; first = false) {
      auto more = c == '[' ? next_item(first) : next_member(first, skipped_key_, skipped_key_end_);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      if (auto r = skip(); !r) return r;
    }
  }

  // Every value a tree holds counts against the budget: a document's tree
  // costs far more than its text, so the budget, not the text's length,
  // bounds its memory.
  Step count_value() {
    if (values_left_ == 0) return std::unexpected(peek_error(kTooManyValues));
    --values_left_;
    return {};
  }
  // The fault `what` at the next character, as a value that can't be taken
  // there is reported.
  ReadError fault_at_next(const char* what) { return peek_error(what); }
  // A reader that hands out one value's tree at a time counts each afresh.
  void renew_budget() { values_left_ = budget_; }

  // Takes the '[' or '{' that peek() shows, one level deeper.
  Step enter() {
    if (--depth_left_ == 0) return std::unexpected(peek_error(kRecursionLimitExceeded));
    ++i_;
    return {};
  }

  // In an open array: true when another item follows (the reader stands
  // before it), false when the array ends here (its ']' taken).
  ReadResult<bool> next_item(bool first) {
    int c = skip_ws();
    if (c == ']') {
      leave();
      return false;
    }
    if (c < 0) return std::unexpected(peek_error(kEofWhileParsingList));
    if (!first) {
      if (c != ',') return std::unexpected(peek_error(kExpectedListCommaOrEnd));
      ++i_;
      c = skip_ws();
      if (c == ']') return std::unexpected(peek_error(kTrailingComma));
      if (c < 0) return std::unexpected(peek_error(kEofWhileParsingValue));
    }
    return true;
  }

  // In an open object: true when another member follows (its key read into
  // `key`, where a repeat of it is reported into `key_end`, and its ':'
  // taken), false when the object ends here (its '}' taken).
  ReadResult<bool> next_member(bool first, std::string& key, Position& key_end) {
    int c = skip_ws();
    if (c == '}') {
      leave();
      return false;
    }
    if (c < 0) return std::unexpected(peek_error(kEofWhileParsingObject));
    if (!first) {
      if (c != ',') return std::unexpected(peek_error(kExpectedObjectCommaOrEnd));
      ++i_;
      c = skip_ws();
    }
    if (c == '}') return std::unexpected(peek_error(kTrailingComma));
    if (c < 0) return std::unexpected(peek_error(kEofWhileParsingValue));
    if (c != '"') return std::unexpected(peek_error(kKeyMustBeAString));
    ++i_;
    key.clear();
    if (auto r = string(key); !r) return std::unexpected(std::move(r.error()));
    c = skip_ws();
    key_end = at(i_);
    if (c != ':')
      return std::unexpected(peek_error(c < 0 ? kEofWhileParsingObject : kExpectedColon));
    ++i_;
    return true;
  }

 private:
  // Positions are asked for in document order, so one forward scan serves all.
  Position at(std::size_t idx) {
    if (idx < scanned_) {
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; scanned_ < idx; ++scanned_) {
      if (s_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return {line_, idx - line_start_};
  }

  ReadError error(const char* what) { return {what, at(i_), Road::Text}; }
  ReadError peek_error(const char* what) {
    return {what, at(std::min(s_.size(), i_ + 1)), Road::Text};
  }

  // The next byte without taking it, or -1 at the end.
  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }

  Step ident(const char* rest) {
    for (const char* p = rest; *p; ++p) {
      if (i_ >= s_.size()) return std::unexpected(error(kEofWhileParsingValue));
      if (s_[i_++] != *p) return std::unexpected(error(kExpectedSomeIdent));
    }
    return {};
  }

  // After the closing bracket was seen: takes it, one level up.
  void leave() {
    ++i_;
    ++depth_left_;
  }

  std::size_t depth() const { return static_cast<std::size_t>(kMaxDepth - depth_left_); }

  Step array(Node& n) {
    n.type = Node::Type::Array;
    if (auto r = enter(); !r) return r;
    const std::size_t level = depth();
    for (bool first = true;; first = false) {
      auto more = next_item(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto r = count_value(); !r) return r;
      auto& item = open(level).items.emplace_back();
      if (auto r = value(item); !r) return r;
    }
    settle(level, n);
    return {};
  }

  Step object(Node& n) {
    n.type = Node::Type::Object;
    if (auto r = enter(); !r) return r;
    const std::size_t level = depth();
    for (bool first = true;; first = false) {
      std::string key;
      Position key_end;
      auto more = next_member(first, key, key_end);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto r = count_value(); !r) return r;
      Open& here = open(level);
      here.key_ends.push_back(key_end);
      auto& member = here.members.emplace_back(std::move(key), Node{});
      if (auto r = value(member.second); !r) return r;
    }
    settle(level, n);
    return {};
  }

  // The values of an open array or object gather in the lists of its depth
  // and move into vectors of their exact size when it closes. Grown one value
  // at a time, a document's vectors held about a third more than they used,
  // and in a fresh process each page of it is a fault to serve.
  struct Open {
    std::vector<Node> items;
    std::vector<std::pair<std::string, Node>> members;
    std::vector<Position> key_ends;
  };

  Open& open(std::size_t level) {
    // Reserved once, so that the lists of outer levels stay where they are.
    if (open_.capacity() == 0) open_.reserve(kMaxDepth);
    if (open_.size() <= level) open_.resize(level + 1);
    return open_[level];
  }

  template <class T>
  static void settle(std::vector<T>& gathered, std::vector<T>& out) {
    // A long list moves whole rather than into a second block as large.
    if (gathered.size() >= 64) {
      out = std::move(gathered);
      gathered = {};
      return;
    }
    out.reserve(gathered.size());
    std::move(gathered.begin(), gathered.end(), std::back_inserter(out));
    gathered.clear();
  }

  // After the closing bracket was taken.
  void settle(std::size_t level, Node& n) {
    if (level >= open_.size()) return;
    Open& here = open_[level];
    settle(here.items, n.items);
    settle(here.members, n.members);
    settle(here.key_ends, n.key_ends);
  }

  // After the opening quote; takes the closing one.
  Step string(std::string& out) {
    std::size_t run = i_;
    for (;;) {
      while (i_ < s_.size()) {
        unsigned char b = static_cast<unsigned char>(s_[i_]);
        if (b == '"' || b == '\\' || b < 0x20) break;
        ++i_;
      }
      if (i_ == s_.size()) return std::unexpected(error(kEofWhileParsingString));
      out.append(s_.substr(run, i_ - run));
      char b = s_[i_++];
      if (b == '"') break;
      if (b != '\\') return std::unexpected(error(kControlCharacter));
      if (auto r = escape(out); !r) return r;
      run = i_;
    }
    if (!valid_utf8(out)) return std::unexpected(error(kInvalidUnicodeCodePoint));
    return {};
  }

  Step escape(std::string& out) {
    if (i_ >= s_.size()) return std::unexpected(error(kEofWhileParsingString));
    switch (s_[i_++]) {
      case '"':
        out += '"';
        return {};
      case '\\':
        out += '\\';
        return {};
      case '/':
        out += '/';
        return {};
      case 'b':
        out += '\b';
        return {};
      case 'f':
        out += '\f';
        return {};
      case 'n':
        out += '\n';
        return {};
      case 'r':
        out += '\r';
        return {};
      case 't':
        out += '\t';
        return {};
      case 'u':
        break;
      default:
        return std::unexpected(error(kInvalidEscape));
    }
    auto first = hex4();
    if (!first) return std::unexpected(std::move(first.error()));
    char32_t c = *first;
    if (c >= 0xDC00 && c <= 0xDFFF) return std::unexpected(error(kLoneLeadingSurrogate));
    if (c >= 0xD800 && c <= 0xDBFF) {
      for (char want : {'\\', 'u'}) {
        if (i_ >= s_.size()) return std::unexpected(error(kEofWhileParsingString));
        if (s_[i_++] != want) return std::unexpected(error(kUnexpectedEndOfHexEscape));
      }
      auto second = hex4();
      if (!second) return std::unexpected(std::move(second.error()));
      if (*second < 0xDC00 || *second > 0xDFFF)
        return std::unexpected(error(kLoneLeadingSurrogate));
      c = (((c - 0xD800) << 10) | (*second - 0xDC00)) + 0x10000;
    }
    append_utf8(out, c);
    return {};
  }

  std::expected<char32_t, ReadError> hex4() {
    if (i_ + 4 > s_.size()) {
      i_ = s_.size();
      return std::unexpected(error(kEofWhileParsingString));
    }
    char32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      int v = hex_digit_value(s_[i_++]);
      if (v < 0) return std::unexpected(error(kInvalidEscape));
      n = (n << 4) | static_cast<char32_t>(v);
    }
    return n;
  }

  Step number(Node& n) {
    const std::size_t start = i_;
    const bool negative = s_[i_] == '-';
    if (negative) ++i_;
    if (i_ >= s_.size()) return std::unexpected(error(kEofWhileParsingValue));
    char lead = s_[i_++];
    std::uint64_t significand = 0;
    bool overflow = false;
    if (lead == '0') {
      if (is_digit(peek())) return std::unexpected(peek_error(kInvalidNumber));
    } else if (is_digit(lead)) {
      significand = static_cast<std::uint64_t>(lead - '0');
      while (is_digit(peek())) {
        auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
        if (!overflow && significand > (UINT64_MAX - digit) / 10) overflow = true;
        if (!overflow) significand = significand * 10 + digit;
        ++i_;
      }
    } else {
      return std::unexpected(error(kInvalidNumber));
    }
    bool is_float = overflow;
    if (peek() == '.') {
      is_float = true;
      ++i_;
      if (!is_digit(peek()))
        return std::unexpected(peek_error(peek() < 0 ? kEofWhileParsingValue : kInvalidNumber));
      while (is_digit(peek())) ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      is_float = true;
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (i_ >= s_.size()) return std::unexpected(error(kEofWhileParsingValue));
      if (!is_digit(static_cast<unsigned char>(s_[i_++])))
        return std::unexpected(error(kInvalidNumber));
      while (is_digit(peek())) ++i_;
    }
    n.text = std::string(s_.substr(start, i_ - start));
    if (!is_float && !negative) {
      n.type = Node::Type::UInt;
      n.uint_value = significand;
      return {};
    }
    // The reference reader turns "-0" into a float, and a negative integer
    // below the 64-bit range into a float as well.
    if (!is_float && significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      n.type = Node::Type::Int;
      n.int_value = significand == (std::uint64_t{1} << 63)
                        ? INT64_MIN
                        : -static_cast<std::int64_t>(significand);
      return {};
    }
    auto d = to_double(n.text);
    if (!d) return std::unexpected(error(kNumberOutOfRange));
    n.type = Node::Type::Float;
    n.float_value = *d;
    return {};
  }

  // A literal of valid JSON number syntax; no value when its magnitude is
  // beyond the 64-bit range. Values too small for it become zero.
  static std::optional<double> to_double(std::string_view lit) {
    double d = 0;
    auto [end, ec] = std::from_chars(lit.data(), lit.data() + lit.size(), d);
    if (ec == std::errc()) return d;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range either way: tell overflow from underflow by the decimal
    // exponent of the first significant digit.
    std::size_t p = lit[0] == '-' ? 1 : 0;
    long long point = 0;  // digits before the decimal point, less leading zeros
    long long lead_zeros_after_point = 0;
    bool seen_digit = false, after_point = false;
    for (; p < lit.size() && lit[p] != 'e' && lit[p] != 'E'; ++p) {
      if (lit[p] == '.') {
        after_point = true;
        continue;
      }
      if (lit[p] != '0') seen_digit = true;
      if (!after_point && seen_digit) ++point;
      if (after_point && !seen_digit) ++lead_zeros_after_point;
    }
    long long exp = 0;
    if (p < lit.size()) {
      ++p;
      bool neg = lit[p] == '-';
      if (lit[p] == '+' || lit[p] == '-') ++p;
      for (; p < lit.size(); ++p) {
        exp = exp * 10 + (lit[p] - '0');
        if (exp > 1000000000) break;
      }
      if (neg) exp = -exp;
    }
    if (!seen_digit) return lit[0] == '-' ? -0.0 : 0.0;
    long long magnitude = (point > 0 ? point : -lead_zeros_after_point) + exp;
    if (magnitude > 0) return std::nullopt;
    return lit[0] == '-' ? -0.0 : 0.0;
  }

  static constexpr int kMaxDepth = 128;

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t budget_;
  std::size_t values_left_;
  int depth_left_ = kMaxDepth;
  std::vector<Open> open_;
  std::string skipped_key_;
  Position skipped_key_end_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

}  // namespace detail

Value to_value(const Node& n) {
  switch (n.type) {
    case Node::Type::Null:
      return nullptr;
    case Node::Type::Bool:
      return n.boolean;
    case Node::Type::Int:
      return n.int_value;
    case Node::Type::UInt:
      return n.uint_value;
    case Node::Type::Float:
      return n.float_value;
    case Node::Type::String:
      return n.text;
    case Node::Type::Array: {
      Value out = Value::array();
      for (const Node& item : n.items) out.push_back(to_value(item));
      return out;
    }
    case Node::Type::Object: {
      // A repeated key keeps its last value, as a parsed value always does.
      Value out = Value::object();
      for (const auto& [key, value] : n.members) out[key] = to_value(value);
      return out;
    }
  }
  return nullptr;
}

ReadResult<Node> parse_document(std::string_view text, std::size_t max_values) {
  return detail::Parser(text, max_values).document();
}

namespace {

// One value of the text into `out`, counting it and every value inside it.
std::expected<void, ReadError> generic_value(TextReader& in, Value& out, std::size_t& left) {
  if (left == 0) return std::unexpected(in.fault_here("too many values"));
  --left;
  const int c = in.peek();
  if (c != '[' && c != '{') {
    auto scalar = in.value();
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    out = to_value(*scalar);
    return {};
  }
  if (auto r = in.enter(); !r) return r;
  if (c == '[') {
    out = Value::array();
    for (bool first = true;; first = false) {
      auto more = in.next_item(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      Value item;
      if (auto r = generic_value(in, item, left); !r) return r;
      out.push_back(std::move(item));
    }
  }
  out = Value::object();
  std::string key;
  Position key_end;
  for (bool first = true;; first = false) {
    auto more = in.next_member(first, key, key_end);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    // A repeated key keeps its last value, as to_value keeps it.
    Value member;
    if (auto r = generic_value(in, member, left); !r) return r;
    out[key] = std::move(member);
  }
}

}  // namespace

ReadResult<Value> parse_generic(std::string_view text, std::size_t max_values) {
  TextReader in(text);
  Value out;
  std::size_t left = max_values;
  if (auto r = generic_value(in, out, left); !r) return std::unexpected(std::move(r.error()));
  if (auto r = in.finish(); !r) return std::unexpected(std::move(r.error()));
  return out;
}

std::expected<void, ReadError> detail::check_document(std::string_view text) {
  Parser parser(text);
  if (auto r = parser.skip(); !r) return r;
  return parser.finish();
}

TextReader::TextReader(std::string_view text) : parser_(std::make_unique<detail::Parser>(text)) {}

TextReader::~TextReader() = default;

int TextReader::peek() {
  return parser_->skip_ws();
}

Position TextReader::here() {
  return parser_->here();
}

ReadResult<Node> TextReader::value() {
  Node n;
  parser_->renew_budget();
  if (auto r = parser_->count_value(); !r) return std::unexpected(noted(std::move(r.error())));
  if (auto r = parser_->value(n); !r) return std::unexpected(noted(std::move(r.error())));
  return n;
}

std::expected<void, ReadError> TextReader::skip() {
  if (auto r = parser_->skip(); !r) return std::unexpected(noted(std::move(r.error())));
  return {};
}

std::expected<void, ReadError> TextReader::enter() {
  if (auto r = parser_->enter(); !r) return std::unexpected(noted(std::move(r.error())));
  return {};
}

ReadResult<bool> TextReader::next_item(bool first) {
  auto more = parser_->next_item(first);
  if (!more) return std::unexpected(noted(std::move(more.error())));
  return more;
}

ReadResult<bool> TextReader::next_member(bool first, std::string& key, Position& key_end) {
  auto more = parser_->next_member(first, key, key_end);
  if (!more) return std::unexpected(noted(std::move(more.error())));
  return more;
}

std::expected<void, ReadError> TextReader::finish() {
  if (auto r = parser_->finish(); !r) return std::unexpected(noted(std::move(r.error())));
  return {};
}

ReadError TextReader::fault_here(const char* what) {
  return noted(parser_->fault_at_next(what));
}

ReadError TextReader::noted(ReadError e) {
  broken_ = true;
  return e;
}

const Node* last_member(const Node& n, std::string_view key) {
  if (n.type != Node::Type::Object) return nullptr;
  const Node* found = nullptr;
  for (const auto& [k, v] : n.members)
    if (k == key) found = &v;
  return found;
}

Node from_value(const Value& v) {
  Node n;
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      break;
    case Value::value_t::boolean:
      n.type = Node::Type::Bool;
      n.boolean = v.get<bool>();
      break;
    case Value::value_t::number_integer: {
      auto i = v.get<std::int64_t>();
      if (i < 0) {
        n.type = Node::Type::Int;
        n.int_value = i;
      } else {
        n.type = Node::Type::UInt;
        n.uint_value = static_cast<std::uint64_t>(i);
      }
      break;
    }
    case Value::value_t::number_unsigned:
      n.type = Node::Type::UInt;
      n.uint_value = v.get<std::uint64_t>();
      break;
    case Value::value_t::number_float:
      n.type = Node::Type::Float;
      n.float_value = v.get<double>();
      break;
    case Value::value_t::string:
      n.type = Node::Type::String;
      n.text = v.get_ref<const std::string&>();
      break;
    case Value::value_t::array:
      n.type = Node::Type::Array;
      n.items.reserve(v.size());
      for (const auto& item : v) n.items.push_back(from_value(item));
      break;
    case Value::value_t::object:
      n.type = Node::Type::Object;
      n.members.reserve(v.size());
      for (const auto& [key, value] : v.items()) n.members.emplace_back(key, from_value(value));
      break;
  }
  return n;
}

Result<Value> parse_value(std::string_view text) {
  auto value = parse_generic(text);
  if (!value) return fail(to_error(value.error()));
  return std::move(*value);
}

}  // namespace quarn::json
