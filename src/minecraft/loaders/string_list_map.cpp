/*
 * Reads a file, parses it as one JSON document and converts that to a map of lists, stopping at
 * the first step that fails.
 */
#include "minecraft/loaders/string_list_map.hpp"

#include "platform/fs.hpp"
#include "util/json.hpp"

namespace quarn {

Result<StringListMap> read_string_list_map(const std::filesystem::path& path) {
  auto text = TRY(read_file(path));
  auto document = json::parse_document(text);
  if (!document) return fail(json::to_error(document.error()));
  auto map = json::read_as<StringListMap>(*document, json::Road::Text);
  if (!map) return fail(json::to_error(map.error()));
  return std::move(*map);
}

}  // namespace quarn
