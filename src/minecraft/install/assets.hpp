#pragma once
// Game assets: the asset index, one download per object, and the legacy
// copies under resource names that old game versions read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "net/download.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
  bool operator==(const AssetObject&) const = default;
};

struct AssetIndex {
  std::map<std::string, AssetObject> objects;  // by resource name
  bool is_virtual = false;
  bool map_to_resources = false;
  bool operator==(const AssetIndex&) const = default;
};

json::ReadResult<AssetObject> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<AssetObject>);
json::ReadResult<AssetIndex> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<AssetIndex>);
// The text of an index file.
Result<AssetIndex> read_asset_index(std::string_view text);

// <game data>/assets/objects/<first two>/<hash>. The hash must be 40
// hexadecimal digits: anything else has no place in the objects folder.
Result<std::filesystem::path> asset_object_path(const std::filesystem::path& game_data,
                                                std::string_view hash);
// The object's download: from `asset_root` (ending in "/"), size unless 0,
// its hash as SHA-1.
Result<DownloadItem> asset_download_item(const std::filesystem::path& game_data,
                                         std::string_view asset_root, const AssetObject& object);

// For an index marked virtual or map_to_resources, copies every object under
// its resource name into the legacy folder (the game folder's "resources"
// when map_to_resources, else assets/virtual/<index id>) and returns that
// folder; none otherwise. Existing copies are left as they are; each new
// copy appears under its name only when complete.
Result<std::optional<std::filesystem::path>> copy_legacy_assets(
    const std::filesystem::path& game_data, std::string_view index_id, const AssetIndex& index,
    const std::filesystem::path& game_dir);

}  // namespace quarn
