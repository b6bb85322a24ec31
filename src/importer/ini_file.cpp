#include "importer/ini_file.hpp"

#include <charconv>

#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// A quoted value's text between its quotes, as a file without sections
// quotes it: a backslash and the character after it become one character
// (\n a line feed, \t a tab, any other that character); a backslash just
// before the closing quote is dropped.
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

// An unquoted value of MultiMC's and older PolyMC's own writer, which
// escapes a backslash, "#", a line feed and a tab and nothing else: any other
// backslash stays as it stands.
std::string unescape_own_ini_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (value[i] == '\\' && (next == '\\' || next == '#' || next == 'n' || next == 't')) {
      out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
      ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// UTF-16 code units written as \x or octal escapes, joined into characters
// (a surrogate pair into one, a lone half into U+FFFD) once a run ends.
class Utf16Run {
 public:
  void push(char16_t unit) { units_.push_back(unit); }
  void flush_into(std::string& out) {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      const char16_t u = units_[i];
      const bool high = u >= 0xD800 && u <= 0xDBFF;
      const bool low_next =
          i + 1 < units_.size() && units_[i + 1] >= 0xDC00 && units_[i + 1] <= 0xDFFF;
      if (high && low_next) {
        append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units_[++i] - 0xDC00));
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        append_utf8(out, 0xFFFD);
      } else {
        append_utf8(out, u);
      }
    }
    units_.clear();
  }

 private:
  std::u16string units_;
};

// A value as Qt's QSettings writes one into an INI file: double quotes
// around any part hold it as written (spaces, ",", ";", "=" included, the
// blanks after the closing quote dropped); a
// backslash escapes \a \b \f \n \r \t \v \" \' \? \\, a UTF-16 code unit in
// hex (\xHHHH) or in octal (\0), and drops any other character it stands
// before; a text that starts with "@" is written with "@@".
std::string unescape_qsettings_value(std::string_view value) {
  static constexpr std::pair<char, char> kEscapes[] = {
      {'a', '\a'}, {'b', '\b'}, {'f', '\f'},  {'n', '\n'}, {'r', '\r'},  {'t', '\t'},
      {'v', '\v'}, {'"', '"'},  {'\'', '\''}, {'?', '?'},  {'\\', '\\'},
  };
  std::string out;
  out.reserve(value.size());
  Utf16Run units;
  bool quoted = false;
  std::size_t i = 0;
  while (i < value.size()) {
    const char c = value[i++];
    if (c == '"') {
      // A quoted part's text is taken as it stands; the blanks after it are
      // no part of the value.
      quoted = !quoted;
      while (!quoted && i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
      continue;
    }
    if (c != '\\') {
      units.flush_into(out);
      out.push_back(c);
      continue;
    }
    if (i == value.size()) break;
    const char e = value[i++];
    if (e == 'x' || (e >= '0' && e <= '7')) {
      const int base = e == 'x' ? 16 : 8;
      char16_t unit = e == 'x' ? 0 : char16_t(e - '0');
      for (int d; i < value.size() && (d = hex_digit_value(value[i])) >= 0 && d < base; ++i)
        unit = char16_t(unit * base + d);
      units.push(unit);
      continue;
    }
    units.flush_into(out);
    for (auto [code, meant] : kEscapes)
      if (e == code) out.push_back(meant);
  }
  units.flush_into(out);
  if (out.starts_with("@@")) out.erase(0, 1);
  return out;
}

bool is_section_header(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Calls `each` with every line, a final carriage return and the white space
// around it taken away.
template <class Each>
void for_each_ini_line(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    each(trim_unicode_ws(line));
  }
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

IniFile parse_ini_file(std::string_view text) {
  // Prism Launcher writes its files through QSettings, which always puts
  // the keys under [General]; MultiMC and older PolyMC wrote their own INI
  // without sections, with escapes of their own.
  IniFile file;
  for_each_ini_line(text,
                    [&](std::string_view line) { file.sectioned |= is_section_header(line); });
  const bool qsettings = file.sectioned;
  IniMap& map = file.general;
  std::string section;
  for_each_ini_line(text, [&](std::string_view line) {
    if (is_section_header(line)) {
      section = std::string(line.substr(1, line.size() - 2));
      return;
    }
    if (!section.empty() && section != "General") return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string key(trim_unicode_ws(line.substr(0, eq)));
    std::string_view value = trim_unicode_ws(line.substr(eq + 1));
    if (qsettings)
      map[std::move(key)] = unescape_qsettings_value(value);
    else if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      map[std::move(key)] = unquote_ini_value(value.substr(1, value.size() - 2));
    else
      map[std::move(key)] = unescape_own_ini_value(value);
  });
  return file;
}

IniMap parse_ini_general(std::string_view text) {
  return parse_ini_file(text).general;
}

IniFile read_ini_file(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes || !is_valid_utf8(*bytes)) return {};
  return parse_ini_file(*bytes);
}

IniMap read_ini_general(const std::filesystem::path& file) {
  return read_ini_file(file).general;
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
