#include <unicode/ustring.h>

#include <climits>
#include <vector>

#include "util/text.hpp"

namespace quarn {

namespace {

// One ICU conversion with its preflight: `run` is called with a buffer and
// its capacity and returns the length it needs.
template <class Char, class Run>
std::vector<Char> converted(std::size_t guess, Run run) {
  std::vector<Char> out(guess + 1);
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t need = run(out.data(), static_cast<std::int32_t>(out.size()), status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(need) + 1, Char{});
    status = U_ZERO_ERROR;
    need = run(out.data(), static_cast<std::int32_t>(out.size()), status);
  }
  if (U_FAILURE(status) || need < 0) return {};
  out.resize(static_cast<std::size_t>(need));
  return out;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  if (text.empty()) return {};
  // Titles and file names are short; a text ICU can't index is left as it is.
  if (text.size() > INT32_MAX / 4) return std::string(text);
  auto wide = converted<UChar>(text.size(), [&](UChar* buf, std::int32_t cap, UErrorCode& st) {
    std::int32_t len = 0;
    u_strFromUTF8WithSub(buf, cap, &len, text.data(), static_cast<std::int32_t>(text.size()),
                         0xFFFD, nullptr, &st);
    return len;
  });
  auto lower = converted<UChar>(wide.size(), [&](UChar* buf, std::int32_t cap, UErrorCode& st) {
    return u_strToLower(buf, cap, wide.data(), static_cast<std::int32_t>(wide.size()), "", &st);
  });
  auto utf8 = converted<char>(lower.size() * 3, [&](char* buf, std::int32_t cap, UErrorCode& st) {
    std::int32_t len = 0;
    u_strToUTF8(buf, cap, &len, lower.data(), static_cast<std::int32_t>(lower.size()), &st);
    return len;
  });
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace quarn
