#pragma once
// Small helpers on UTF-8 texts.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// True for the characters with the Unicode White_Space property.
bool is_unicode_ws(char32_t c);

// The text without leading and trailing Unicode White_Space. Bytes that are
// not valid UTF-8 count as non-space.
std::string_view trim_unicode_ws(std::string_view text);

// Empty or nothing but Unicode White_Space.
bool is_blank(std::string_view text);

// True for the letters and digits of any script (ICU's alphanumeric class);
// symbols such as '★' are neither.
bool is_unicode_alnum(char32_t c);

// The last character of a UTF-8 text; U+FFFD when the text is empty or ends
// in an invalid sequence.
char32_t last_char(std::string_view text);

// The first n Unicode scalar values of a UTF-8 text (all of it when shorter).
std::string truncate_chars(std::string_view text, std::size_t n);

// The UTF-8 sequence that starts at bytes[i]: its length when it is well
// formed, else the length of its maximal invalid prefix (at least 1).
struct Utf8Step {
  std::size_t length;
  bool valid;
};
Utf8Step utf8_step(std::string_view bytes, std::size_t i);

// The Unicode lower case of a UTF-8 text (root locale, whatever the process
// locale is: "İ" and "Σ" lower the same everywhere); invalid sequences
// become U+FFFD.
std::string unicode_lower(std::string_view text);

// The value of one hexadecimal digit of either case; -1 for any other byte.
int hex_digit_value(char c);

// True when every byte sequence of the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The runs of a text between Unicode White_Space, in order, none empty.
std::vector<std::string_view> split_unicode_ws(std::string_view text);

// A to Z become a to z; every other byte stays.
std::string ascii_lower(std::string_view text);
// Equal once both are ASCII lower-cased.
bool ascii_iequals(std::string_view a, std::string_view b);

// Every invalid UTF-8 sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// The text without the UTF-8 byte-order mark it may begin with, which
// editors on Windows put at the start of files.
std::string_view without_utf8_bom(std::string_view text);
// A path as text for the UI.
inline std::string path_text(const std::filesystem::path& p) {
  return lossy_utf8(p.native());
}

}  // namespace quarn
