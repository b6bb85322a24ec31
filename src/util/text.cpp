/*
 * Examines and repairs UTF-8 text that may be malformed. Two readers serve the rest: decode_at()
 * yields code points and counts a bad sequence as one byte, for trimming and splitting, while
 * utf8_step() only checks and measures, for validation and lossy conversion. Results of type
 * string_view point into the caller's text, which must outlive them. The ASCII helpers leave other
 * bytes alone.
 */
#include "util/text.hpp"

#include <unicode/uchar.h>

namespace quarn {

namespace {

constexpr bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes the character starting at s[i]; `len` gets its byte count. An
// invalid sequence decodes as U+FFFD over one byte.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t need = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  // A lone continuation byte has need 0; a character cut off by the end of the text is invalid
  // too.
  if (need == 0 || i + need > s.size()) return 0xFFFD;
  // The mask keeps the payload bits of the first byte. E2 82 AC has need 3 and mask 0x0F: 0x2,
  // then 0x82, then 0x20AC.
  char32_t c = b0 & (0x7F >> need);
  for (std::size_t k = 1; k < need; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if (!is_continuation(b)) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by `need`: the smallest code point that takes that many bytes. C0 80 decodes to 0,
  // below 0x80, and so is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // First bytes from 0xF8 up were counted as four-byte starts above and are sorted out here.
  if (b0 >= 0xF8 || c < kMin[need] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  len = need;
  return c;
}

// The start of the character that ends just before s[end].
std::size_t previous_start(std::string_view s, std::size_t end) {
  // end must be greater than 0. Steps back over at most three continuation bytes, the most a
  // character can have.
  std::size_t i = end - 1;
  std::size_t back = 0;
  while (i > 0 && back < 3 && is_continuation(static_cast<unsigned char>(s[i]))) {
    --i;
    ++back;
  }
  std::size_t len = 0;
  decode_at(s, i, len);
  // If the character found does not reach end, the last byte stands alone: in "A" followed by
  // 0x80, the step back lands on "A", whose length is 1, so end - 1 is returned.
  return i + len == end ? i : end - 1;
}

}  // namespace

bool is_unicode_ws(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+200B, the zero width space, lies just past this range and does not count.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode_ws(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 0;
    char32_t c = decode_at(text, begin, len);
    if (!is_unicode_ws(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Works backwards one character at a time. A malformed byte decodes as U+FFFD, which is not
  // white space, and so ends the trimming.
  while (end > begin) {
    std::size_t start = previous_start(text, end);
    std::size_t len = 0;
    char32_t c = decode_at(text, start, len);
    if (start + len != end || !is_unicode_ws(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
  return trim_unicode_ws(text).empty();
}

bool is_unicode_alnum(char32_t c) {
  return u_isalnum(static_cast<UChar32>(c));
}

// Empty text gives the same U+FFFD as a malformed end.
char32_t last_char(std::string_view text) {
  if (text.empty()) return 0xFFFD;
  std::size_t start = previous_start(text, text.size());
  std::size_t len = 0;
  char32_t c = decode_at(text, start, len);
  return start + len == text.size() ? c : 0xFFFD;
}

// n counts code points, not bytes. Each step takes one byte and the continuation bytes behind it,
// so a valid multi-byte character is never split; nothing is decoded or checked.
std::string truncate_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
  }
  return std::string(text.substr(0, i));
}

// i must lie inside s. The length is at least 1 even for bad input, so loops that add it always
// advance.
Utf8Step utf8_step(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  unsigned char c = p[i];
  if (c < 0x80) return {1, true};
  // Length and the allowed range of the second byte (which rules out
  // overlong forms and surrogates).
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
  else if (c == 0xE0)
    len = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC)
    len = 3;
  else if (c == 0xED)
    len = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF)
    len = 3;
  else if (c == 0xF0)
    len = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3)
    len = 4;
  else if (c == 0xF4)
    len = 4, hi = 0x8F;
  // Continuation bytes, C0, C1 and everything from F5 up cannot start a character. The limit 8F
  // after F4 keeps the result at or below U+10FFFF.
  if (len == 0) return {1, false};
  std::size_t j = 1;
  for (; j < len && i + j < n; ++j) {
    unsigned char b = p[i + j];
    unsigned char l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  // On failure j covers the bytes that fitted so far: E2 82 41 gives length 2, invalid, and 41 is
  // then read afresh.
  return {j, j == len};
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto step = utf8_step(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::vector<std::string_view> split_unicode_ws(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    const char32_t c = decode_at(text, i, len);
    if (is_unicode_ws(c)) {
      // Neighbouring separators leave i equal to start, so no empty pieces are produced.
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  if (text.size() > start) out.push_back(text.substr(start));
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// E2 82 41 becomes one U+FFFD and "A". The result can outgrow the reserved size, since one bad
// byte turns into three.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  static constexpr char replacement[] = "\xEF\xBF\xBD";
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    // A maximal invalid prefix is one U+FFFD.
    auto step = utf8_step(s, i);
    if (step.valid)
      out.append(s.substr(i, step.length));
    else
      out += replacement;
    i += step.length;
  }
  return out;
}

// Gives -1 for anything but a hex digit; test for it before using the value in arithmetic.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// c is not checked: the caller must rule out surrogates and values above U+10FFFF. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Removes one mark at most, and only at the very start.
std::string_view without_utf8_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace quarn
