/*
 * Reads an asset index, turns its objects into downloads and, for old game versions, lays out
 * copies under resource names. An object's hash gives both its file under the game data folder and
 * its address under the asset root, so both are built after check_object_hash has accepted it.
 * copy_legacy_assets reads the object files those downloads leave behind, so it has to run after
 * them.
 */
#include "minecraft/install/assets.hpp"

#include <fmt/format.h>

#include "minecraft/install/library_paths.hpp"
#include "platform/place_file.hpp"
#include "util/hash.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Field;
using json::Node;
using json::Road;

// The unnamed type_identity parameter carries no data; it just picks the overload for the wanted
// type.
json::ReadResult<AssetObject> read_node(const Node& n, Road road, std::type_identity<AssetObject>) {
  static const std::vector<Field<AssetObject>> fields{
      json::field("hash", &AssetObject::hash, true),
      json::field("size", &AssetObject::size, true),
  };
  return json::read_record(n, road, "struct AssetObject", AssetObject{}, fields);
}

namespace {

const std::vector<Field<AssetIndex>>& asset_index_fields() {
  static const std::vector<Field<AssetIndex>> fields{
      json::field("objects", &AssetIndex::objects, true),
      json::field("virtual", &AssetIndex::is_virtual),
      json::field("map_to_resources", &AssetIndex::map_to_resources),
  };
  return fields;
}

}  // namespace

json::ReadResult<AssetIndex> read_node(const Node& n, Road road, std::type_identity<AssetIndex>) {
  return json::read_record(n, road, "struct AssetIndex", AssetIndex{}, asset_index_fields());
}

Result<AssetIndex> read_asset_index(std::string_view text) {
  // A million objects come to 50 MB and more of text; their tree would take
  // ten times that, so the objects are read one by one.
  auto index = json::read_document(text, "struct AssetIndex", AssetIndex{}, asset_index_fields());
  if (!index) return fail(json::to_error(index.error()));
  return std::move(*index);
}

namespace {

Status check_object_hash(std::string_view hash) {
  // The hash comes from a document and becomes part of a path, so a text such as "../x" must fail
  // here before anything is joined.
  if (is_sha1_text(hash)) return ok();
  return fail(
      Error::msg(fmt::format("The asset index lists an object with an invalid hash: {}", hash)));
}

// The joined text of game_data / "assets" / "objects" / <first two> / hash,
// built in one piece: a check lists thousands of objects, and joining path
// objects step by step splits the whole path again at every step.
std::string object_path_text(const fs::path& game_data, std::string_view hash) {
  const std::string& base = game_data.native();
  std::string out;
  // 19 is the fixed part: an optional "/" (1), "assets/objects/" (15), the two leading digits (2)
  // and a "/" (1), so the text is built without growing the buffer.
  out.reserve(base.size() + 19 + hash.size());
  out += base;
  if (!out.empty() && out.back() != '/') out += '/';
  out += "assets/objects/";
  out += hash.substr(0, 2);
  out += '/';
  out += hash;
  return out;
}

}  // namespace

Result<fs::path> asset_object_path(const fs::path& game_data, std::string_view hash) {
  if (auto checked = check_object_hash(hash); !checked) return fail(checked.error());
  return fs::path(object_path_text(game_data, hash));
}

Result<DownloadItem> asset_download_item(const fs::path& game_data, std::string_view asset_root,
                                         const AssetObject& object) {
  if (auto checked = check_object_hash(object.hash); !checked) return fail(checked.error());
  DownloadItem item;
  item.url = asset_url(asset_root, object.hash);
  item.path = object_path_text(game_data, object.hash);
  // A listed size of 0 leaves the item's size unset instead of expecting an empty file.
  if (object.size != 0) item.size = object.size;
  item.sha1 = object.hash;
  return item;
}

Result<std::optional<fs::path>> copy_legacy_assets(const fs::path& game_data,
                                                   std::string_view index_id,
                                                   const AssetIndex& index,
                                                   const fs::path& game_dir) {
  if (!index.is_virtual && !index.map_to_resources) return std::optional<fs::path>{};
  fs::path target;
  // When both flags are set, map_to_resources decides the folder, and the index id is then not
  // needed as a folder name.
  if (index.map_to_resources) {
    target = game_dir / "resources";
  } else {
    if (auto named = check_file_name(index_id); !named) return fail(named.error());
    target = game_data / "assets" / "virtual" / std::string(index_id);
  }
  for (const auto& [name, object] : index.objects) {
    // Resource names come from the index, so one that safe_archive_path refuses ends the copying
    // with its error; copies already made stay.
    auto place = safe_archive_path(target, name);
    if (!place) return fail(place.error());
    auto present = anything_at(*place);
    // A failed look at the place is an error, not an absent file.
    if (!present) return fail(present.error());
    if (*present) continue;
    auto source = asset_object_path(game_data, object.hash);
    if (!source) return fail(source.error());
    if (auto placed = place_copy(*source, *place); !placed) return fail(placed.error());
  }
  return std::optional<fs::path>{target};
}

}  // namespace quarn
