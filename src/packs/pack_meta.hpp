#pragma once
// What a resource or shader pack says of itself: which folder entries are
// packs, their titles, and a resource pack's pack.mcmeta and pack.png.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// A folder (links followed) whatever its name, or anything whose lower-cased
// name ends with ".zip"; when the path can't be looked at, the name decides.
bool is_pack_entry(const std::filesystem::path& path, std::string_view name);

// The name without every trailing ".zip", case-sensitively: "a.zip.zip" is
// "a", "Pack.ZIP" stays as it is.
std::string pack_title(std::string_view name);

struct PackMeta {
  std::optional<json::Value> mcmeta;  // pack.mcmeta parsed
  std::optional<std::string> png;     // pack.png's bytes
};

// A folder's files, or an archive's entries (opened only when the path is
// a regular file; entries above the metadata cap are unreadable). Only the
// archive's pack.mcmeta may start with a byte-order mark, which is dropped.
// Every part that can't be read or parsed is none; never fails.
PackMeta read_pack_meta(const std::filesystem::path& path);

}  // namespace quarn
