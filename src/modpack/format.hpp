#pragma once
// The .mrpack archive: a zip whose root holds "modrinth.index.json" (the
// index: game version, loader, files to download) beside "overrides/" and
// "client-overrides/", copied into the game folder as they are.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Endpoints;

struct MrpackFile {
  std::string path;                    // relative to the game folder, "/" or "\" separated
  json::TextMap hashes;                // algorithm → hex digest; only "sha1" is used
  std::optional<json::TextMap> env;    // "client": "unsupported" skips the file
  std::vector<std::string> downloads;  // the first allowed one is used
  std::uint64_t file_size = 0;         // 0: unknown, not checked
};

struct MrpackIndex {
  std::uint32_t format_version = 1;
  std::string game;
  std::string version_id;
  std::string name;
  std::optional<std::string> summary;
  std::vector<MrpackFile> files;
  json::TextMap dependencies;
};

// Object or positional form (seven and five values), keys given twice
// refused, strict numbers, only white space after the value.
json::ReadResult<MrpackFile> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<MrpackFile>);
json::ReadResult<MrpackIndex> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<MrpackIndex>);
Result<MrpackIndex> parse_mrpack_index(std::string_view text);

// Pretty, two spaces, keys in the format's order, "summary" and "env" only
// when present, no final line break.
std::string mrpack_index_text(const MrpackIndex& index);

// An index bigger than this is refused: it is read whole into memory.
constexpr std::uint64_t kMaxIndexBytes = std::uint64_t{64} << 20;

class ZipReader;

// Blocking: reads and parses the opened pack's index.
Result<MrpackIndex> read_mrpack_index(const ZipReader& pack);

// The "minecraft" dependency, or the player's message when there is none.
Result<std::string> mrpack_game_version(const MrpackIndex& index);

// The loader and its version by the first of "fabric-loader", "quilt-loader",
// "neoforge", "forge"; "vanilla" without a version when there is none.
std::pair<std::string, std::optional<std::string>> mrpack_loader(const json::TextMap& dependencies);

// "https://" and exactly one of the four file hosts the endpoints name
// (Modrinth's CDN, GitHub, GitHub's raw content, GitLab): the address equals
// one of their origins or begins with one followed by "/".
bool is_allowed_download_url(const Endpoints& endpoints, std::string_view address);

}  // namespace quarn
