/*
 * Builds the encoded text byte by byte: bytes on the caller's own keep list pass through, and the
 * rest go to one shared percent writer.
 */
#include "net/url_encode.hpp"

#include <algorithm>

namespace quarn {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void percent(std::string& out, unsigned char c) {
  out.push_back('%');
  // High four bits first: "/" is 0x2F and becomes "%2F". The unsigned type keeps bytes from 0x80
  // up within the table.
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

bool ascii_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string form_encode(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
      out.push_back(static_cast<char>(c));
    else if (c == ' ')
      out.push_back('+');
    else
      percent(out, c);
  }
  return out;
}

std::string encode_path_segment(std::string_view s) {
  // ".." becomes "%2E%2E", while "a.b" keeps its dot.
  const bool only_dots =
      !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '.'; });
  std::string out;
  for (unsigned char c : s) {
    bool unreserved =
        ascii_alnum(c) || c == '-' || c == '_' || c == '~' || (c == '.' && !only_dots);
    if (unreserved)
      out.push_back(static_cast<char>(c));
    else
      percent(out, c);
  }
  return out;
}

}  // namespace quarn
