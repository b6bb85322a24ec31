#pragma once
// The asset protocol: local files for the web UI, as
// asset://localhost/<percent-encoded absolute path>, served only from inside
// the folders granted to it.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/scheme_response.hpp"

namespace quarn {

// The granted folders. Grants are recursive and never withdrawn.
class AssetScope {
 public:
  void allow(const std::filesystem::path& dir);
  // True when the file's canonical path lies inside a granted folder (or
  // inside its canonical form), compared by whole components.
  bool allows_canonical(const std::filesystem::path& canonical_file) const;
  std::vector<std::filesystem::path> roots() const;

 private:
  mutable std::mutex m_;
  std::vector<std::filesystem::path> roots_;
};

// The file an asset URL names, from the URL's path ("/%2Fhome%2Fa.png" or
// "/home/a.png"); none unless it is absolute.
std::optional<std::filesystem::path> asset_file_of(std::string_view url_path);

// The asset URL of a local file.
std::string asset_url_of(const std::filesystem::path& file);

struct RangeAsk {
  enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// What a Range header asks of a file of `size` bytes. A header we can't read,
// or one asking for several ranges, is ignored (the whole file). An
// open-ended range is cut to `cap` bytes; the answer's Content-Range says so.
RangeAsk parse_range(std::string_view header, std::uint64_t size, std::uint64_t cap);

// The answer to one request: 404 for a missing file or a folder, 403 outside
// the scope (a symlink out of a granted folder included), 206 or 416 for a
// Range request. A file's bytes come as `file`, to be read in slices.
SchemeResponse serve_asset_file(const AssetScope& scope, std::string_view url_path,
                                std::optional<std::string_view> range_header);

}  // namespace quarn
