/*
 * Answers requests for local files, giving out only what lies inside granted folders.
 * serve_asset_file turns the URL path into an absolute path, resolves it to canonical form, checks
 * that form against the AssetScope, applies a Range header to the file's size and opens a FileBody
 * over the chosen stretch. asset_url_of writes the addresses that asset_file_of reads back. The
 * list of granted folders is the one piece of shared state and sits behind a mutex, so a folder
 * can be granted while requests are being answered.
 */
#include "ui/asset_protocol.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

#include "platform/fs.hpp"
#include "platform/real_paths.hpp"
#include "ui/app_config.hpp"
#include "util/paths.hpp"
#include "util/uri.hpp"

namespace quarn {

namespace fs = std::filesystem;

// Relative paths are dropped without a word. Normalising is purely textual, so the folder need not
// exist yet, and "/a/b/../c" and "/a/c" end up as one entry.
void AssetScope::allow(const fs::path& dir) {
  if (!dir.is_absolute()) return;
  std::lock_guard lock(m_);
  fs::path root = dir.lexically_normal();
  for (const auto& r : roots_)
    if (r == root) return;
  roots_.push_back(std::move(root));
}

// Expects a path that is already canonical; a ".." or a symlink left in it would defeat the
// comparison. roots() hands over a copy, so the lock is not held while the folders are resolved.
bool AssetScope::allows_canonical(const fs::path& canonical_file) const {
  for (const auto& root : roots()) {
    if (path_starts_with(canonical_file, root)) return true;
    // A folder granted before it existed, or through a symlink, is matched
    // by what it resolves to now.
    auto canon = canonical_path(root);
    // With "/home/u/pics" granted as a link to "/data/pics", the file "/data/pics/a.png" fails the
    // first comparison and matches here.
    if (canon && path_starts_with(canonical_file, *canon)) return true;
  }
  return false;
}

std::vector<fs::path> AssetScope::roots() const {
  std::lock_guard lock(m_);
  return roots_;
}

std::optional<fs::path> asset_file_of(std::string_view url_path) {
  while (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
  // Leading slashes go before decoding, so both URL forms meet: "/%2Fhome%2Fa.png" decodes to
  // "/home/a.png", while "/home/a.png" loses its slash here and gets it back below.
  std::string path = percent_decode(url_path);
  if (path.empty()) return std::nullopt;
  if (path.front() != '/') path.insert(path.begin(), '/');
  // Checked after decoding, because "%00" becomes a real NUL only then, and C file calls would end
  // the name at it.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(path);
}

std::string asset_url_of(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "asset://localhost/";
  // The slash is escaped too, so the whole path travels as one segment: '/' is 0x2F and gives
  // "%2F". Unsigned bytes keep isalnum defined and the table index in range for non-ASCII names.
  for (unsigned char c : file.native()) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars takes no sign or leading space for an unsigned value and reports overflow; the end
  // check also turns away trailing text such as "12x".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// An empty result means Whole. Every subtraction below comes after a comparison with size, so none
// can wrap around. The cap touches only the form without an end, "bytes=n-".
RangeAsk parse_range(std::string_view header, std::uint64_t size, std::uint64_t cap) {
  header = trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return {};
  std::string_view spec = trim(header.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return {};
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
  const RangeAsk unsatisfiable{RangeAsk::Unsatisfiable, 0, 0};

  if (a.empty()) {  // the last n bytes
    auto n = number(b);
    if (!n) return {};
    if (*n == 0 || size == 0) return unsatisfiable;
    // For a file of 1000 bytes, "bytes=-300" gives 300 bytes from 700, and "bytes=-5000" gives all
    // 1000 from 0.
    std::uint64_t len = std::min(*n, size);
    return {RangeAsk::Part, size - len, len};
  }
  auto first = number(a);
  if (!first) return {};
  if (b.empty()) {
    if (*first >= size) return unsatisfiable;
    return {RangeAsk::Part, *first, std::min(size - *first, cap)};
  }
  auto last = number(b);
  if (!last || *last < *first) return {};
  if (*first >= size) return unsatisfiable;
  // The end is inclusive and cut to the file: with 1000 bytes, "bytes=900-4999" becomes min(4999,
  // 999) - 900 + 1 = 100 bytes.
  return {RangeAsk::Part, *first, std::min(*last, size - 1) - *first + 1};
}

namespace {

// Open-ended ranges are what media elements ask for; answering them in
// parts lets a player seek without taking a long clip whole.
constexpr std::uint64_t kOpenRangeCap = 8u << 20;

}  // namespace

SchemeResponse serve_asset_file(const AssetScope& scope, std::string_view url_path,
                                std::optional<std::string_view> range_header) {
  auto file = asset_file_of(url_path);
  if (!file) return status_response(404, "Not Found");
  auto resolved = canonical_path(*file);
  if (!resolved) return status_response(404, "Not Found");
  const fs::path& canon = *resolved;
  // The check and the later open both use the resolved path, so what was checked is what is named
  // to the file system, with links and ".." already followed.
  if (!scope.allows_canonical(canon)) return status_response(403, "Forbidden");
  auto info = file_info(canon);
  if (!info || !info->is_regular()) return status_response(404, "Not Found");
  const std::uint64_t size = info->size;

  RangeAsk ask = range_header ? parse_range(*range_header, size, kOpenRangeCap) : RangeAsk{};
  if (ask.kind == RangeAsk::Unsatisfiable) {
    auto r = status_response(416, "Range Not Satisfiable");
    r.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
    return r;
  }
  const std::uint64_t first = ask.kind == RangeAsk::Part ? ask.first : 0;
  const std::uint64_t length = ask.kind == RangeAsk::Part ? ask.length : size;
  auto body = FileBody::open(canon, first, length);
  if (!body) return status_response(500, body.error().display());

  SchemeResponse r;
  r.content_type = std::string(content_type_for(file->native()));
  r.headers.emplace_back("Accept-Ranges", "bytes");
  // Lets the app's pages read pixels of local images (canvas) without
  // tainting; no other origin can reach this scheme.
  r.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
  if (ask.kind == RangeAsk::Part) {
    r.status = 206;
    // The header names the last byte, not the length: 100 bytes from 900 of 1000 read "bytes
    // 900-999/1000". A Part has at least one byte here, so the subtraction holds.
    r.headers.emplace_back("Content-Range",
                           fmt::format("bytes {}-{}/{}", first, first + length - 1, size));
  }
  r.file = std::move(*body);
  return r;
}

}  // namespace quarn
