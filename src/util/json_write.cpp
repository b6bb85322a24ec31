// The JSON writer: compact or pretty, keys in the order the caller writes them.

#include <cmath>

#include "util/json.hpp"

namespace quarn::json {

namespace {

// Copies stretches that need no escape in one append: `run` marks the first byte not yet written.
// Bytes from 0x80 up pass through unchanged, so the output is valid UTF-8 only if the input is.
void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20 and be escaped as control
    // characters.
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(s.substr(run));
  out += '"';
}

}  // namespace

void Writer::newline() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

// Writes the comma and line break due before a value. After a key both are already out, so only
// the flag is cleared; at the top level there is nothing to separate.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (style_ == Style::Pretty) newline();
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back({false, true});
  return *this;
}

// Needs an open level. It is popped before newline() so that the closing brace lines up with the
// parent's indentation; an empty object stays "{}" even when pretty.
Writer& Writer::end_object() {
  bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty && style_ == Style::Pretty) newline();
  out_ += '}';
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({true, true});
  return *this;
}

Writer& Writer::end_array() {
  bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty && style_ == Style::Pretty) newline();
  out_ += ']';
  return *this;
}

// Valid only inside an open object, as back() needs a level. It writes the separator itself and
// sets after_key_, so the value that follows stays on the same line and adds no second comma.
Writer& Writer::key(std::string_view k) {
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (style_ == Style::Pretty) newline();
  write_string(out_, k);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
  return *this;
}

Writer& Writer::value(std::string_view s) {
  before_value();
  write_string(out_, s);
  return *this;
}

Writer& Writer::value(const std::optional<std::string>& s) {
  return s ? value(std::string_view(*s)) : null();
}

Writer& Writer::value(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::value(std::uint64_t u) {
  before_value();
  out_ += std::to_string(u);
  return *this;
}

Writer& Writer::value(std::int64_t i) {
  before_value();
  out_ += std::to_string(i);
  return *this;
}

Writer& Writer::value(float f) {
  before_value();
  out_ += format_float(f);  // "null" when not finite
  return *this;
}

Writer& Writer::value(double d) {
  before_value();
  out_ += format_double(d);
  return *this;
}

// Walks the tree recursively, so the call depth follows the nesting of the value. Binary and
// discarded values have no JSON form and become null.
Writer& Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      return null();
    case Value::value_t::boolean:
      return value(v.get<bool>());
    case Value::value_t::number_integer:
      return value(v.get<std::int64_t>());
    // Read apart from the signed case so that numbers above the int64 maximum keep their value.
    case Value::value_t::number_unsigned:
      return value(v.get<std::uint64_t>());
    case Value::value_t::number_float:
      return value(v.get<double>());
    case Value::value_t::string:
      return value(std::string_view(v.get_ref<const std::string&>()));
    case Value::value_t::array:
      begin_array();
      for (const auto& item : v) value(item);
      return end_array();
    case Value::value_t::object:
      begin_object();
      for (const auto& [k, item] : v.items()) {
        key(k);
        value(item);
      }
      return end_object();
  }
  return null();
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

// The text goes in unchecked and is not indented again: the caller must pass exactly one complete
// JSON value.
Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
  return *this;
}

void write_text_map(Writer& w, const TextMap& m) {
  w.begin_object();
  for (const auto& [key, value] : m) w.member(key, value);
  w.end_object();
}

// The writer does not sort; the key order is the one in which Value iterates its members.
std::string dump_sorted_pretty(const Value& v) {
  Writer w(Writer::Style::Pretty);
  w.value(v);
  return w.take();
}

}  // namespace quarn::json
