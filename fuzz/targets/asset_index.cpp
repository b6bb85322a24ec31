// An asset index: read straight from the text, and each object's place in
// the objects folder.

#include <cstdint>

#include "minecraft/install/assets.hpp"
#include "support/records.hpp"
#include "support/scratch.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = read_asset_index(text);
  if (!read) return 0;
  // The tree gives the same index.
  auto tree = json::parse_document(text);
  FUZZ_CHECK(tree.has_value());
  auto by_tree = json::read_as<AssetIndex>(*tree, json::Road::Text);
  FUZZ_CHECK(by_tree.has_value() && *by_tree == *read);

  const std::filesystem::path game_data = "/data/game";
  const auto objects = game_data / "assets" / "objects";
  for (const auto& [name, object] : read->objects) {
    auto path = asset_object_path(game_data, object.hash);
    if (!path) continue;
    // An accepted hash names a file two levels below the objects folder.
    FUZZ_CHECK(fuzz::lies_within(*path, objects));
    FUZZ_CHECK(path->lexically_normal().parent_path().parent_path() == objects);
    auto item = asset_download_item(game_data, "http://127.0.0.1/", object);
    FUZZ_CHECK(item.has_value() && item->path == path->native());
  }
  return 0;
}
