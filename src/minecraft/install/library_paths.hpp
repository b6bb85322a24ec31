#pragma once
// Where libraries, native archives and asset objects lie under the game data
// folder, and where each is fetched from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "minecraft/install/library.hpp"
#include "platform/os_facts.hpp"
#include "util/error.hpp"

namespace quarn {

struct LibraryFile {
  std::string path;  // relative, "/"-separated
  std::string url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
};

// "g.h:a:v[:c][@ext]" → "g/h/a/v/a-v[-c].ext"; none with fewer than three parts.
std::optional<std::string> maven_path(std::string_view coordinate);

// The library's main file; none for a natives-only entry or a coordinate
// without a path. `repository_root` stands in when the library names no
// repository of its own; it ends in "/".
std::optional<LibraryFile> library_artifact(const Library& lib, std::string_view repository_root);

// The library's native archive for this machine, or none.
std::optional<Artifact> natives_artifact(const Library& lib, const OsFacts& facts = os_facts());

// asset host root (ending in "/") + first two characters + "/" + hash.
std::string asset_url(std::string_view asset_root, std::string_view hash);

}  // namespace quarn
