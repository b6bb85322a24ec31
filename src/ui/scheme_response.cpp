/*
 * Holds the parts from which scheme answers are made: a file body read in slices, header lookup,
 * content types by extension and short plain-text status answers. A FileBody is positioned once
 * when opened and then only moves forward, counting down the bytes still owed.
 */
#include "ui/scheme_response.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "util/text.hpp"

namespace quarn {

Result<std::shared_ptr<FileBody>> FileBody::open(const std::filesystem::path& file,
                                                 std::uint64_t first, std::uint64_t length) {
  auto in = open_for_read(file);
  if (!in || !in->seek(first)) return fail(Error::io(fmt::format("cannot open {}", file.string())));
  return std::shared_ptr<FileBody>(new FileBody(file, std::move(*in), length));
}

Result<std::size_t> FileBody::read(char* out, std::size_t max) {
  // A body of 600 KiB read with a large buffer comes as 262144, 262144 and 90112 bytes, then 0. A
  // max of 0 also returns 0, without meaning the end.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>({left_, max, kSlice}));
  if (want == 0) return 0;
  std::size_t got = 0;
  // One read may return less than asked, so the slice is filled in a loop. A read of nothing means
  // the file ended before the promised length, which is an error, not an early end.
  while (got < want) {
    auto n = in_.read(out + got, want - got);
    if (!n || *n == 0) return fail(Error::io(fmt::format("short read of {}", file_.string())));
    got += *n;
  }
  left_ -= want;
  return want;
}

const std::string* SchemeResponse::header(std::string_view name) const {
  // The first match wins, ignoring ASCII case. The pointer goes stale when the headers change.
  for (const auto& [k, v] : headers)
    if (ascii_iequals(k, name)) return &v;
  return nullptr;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},       {"htm", "text/html"},         {"js", "text/javascript"},
      {"mjs", "text/javascript"},  {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"}, {"wasm", "application/wasm"}, {"woff2", "font/woff2"},
      {"woff", "font/woff"},       {"ttf", "font/ttf"},          {"svg", "image/svg+xml"},
      {"png", "image/png"},        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},        {"webp", "image/webp"},       {"ico", "image/x-icon"},
      {"mp4", "video/mp4"},        {"webm", "video/webm"},       {"txt", "text/plain"},
      {"log", "text/plain"},
  }};
  // The folder part is cut off first, so the dot in "/a.b/readme" is not taken for an extension.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = ascii_lower(name.substr(dot + 1));
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

SchemeResponse status_response(int status, std::string_view text) {
  SchemeResponse r;
  r.status = status;
  r.content_type = "text/plain";
  r.body = std::string(text);
  return r;
}

}  // namespace quarn
