#include "importer/ini_file.hpp"

#include <charconv>

#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// A quoted value's text between its quotes: a backslash and the character
// after it become one character (\n a line feed, \t a tab, any other that
// character); a backslash just before the closing quote is dropped.
std::string unquote_ini_value(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\') {
      out.push_back(inner[i]);
      continue;
    }
    if (++i == inner.size()) break;
    const char c = inner[i];
    out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
  }
  return out;
}

// The digits after one optional sign; `negative` allowed only when asked.
template <class T>
std::optional<T> ini_number(std::string_view value, bool allow_minus) {
  if (value.empty()) return std::nullopt;
  bool negative = false;
  if (value[0] == '+' || (allow_minus && value[0] == '-')) {
    negative = value[0] == '-';
    value.remove_prefix(1);
  }
  if (value.empty()) return std::nullopt;
  for (char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  // from_chars reads the sign itself, so put the minus back for it.
  std::string digits = negative ? "-" + std::string(value) : std::string(value);
  T out{};
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return out;
}

}  // namespace

IniMap parse_ini_general(std::string_view text) {
  IniMap map;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_unicode_ws(line);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    if (!section.empty() && section != "General") continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(trim_unicode_ws(line.substr(0, eq)));
    std::string_view value = trim_unicode_ws(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      map[std::move(key)] = unquote_ini_value(value.substr(1, value.size() - 2));
    else
      map[std::move(key)] = std::string(value);
  }
  return map;
}

IniMap read_ini_general(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes || !is_valid_utf8(*bytes)) return {};
  return parse_ini_general(*bytes);
}

std::optional<std::uint64_t> ini_u64(std::string_view value) {
  return ini_number<std::uint64_t>(value, false);
}

std::optional<std::int64_t> ini_i64(std::string_view value) {
  return ini_number<std::int64_t>(value, true);
}

std::optional<std::uint32_t> ini_u32(std::string_view value) {
  return ini_number<std::uint32_t>(value, false);
}

}  // namespace quarn
