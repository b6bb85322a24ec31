#pragma once
// The resource packs of an instance: the rows the resource-pack page shows,
// and the choice and order of packs kept in options.txt ("resourcePacks",
// bottom of the stack first, and "incompatibleResourcePacks").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packs/options_file.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Folders;
struct Instance;

struct ResourcePackRow {
  std::string file_name;    // as listed, invalid UTF-8 replaced
  std::string title;        // pack_title of the name
  std::string description;  // plain text; empty when there is none
  std::optional<std::int64_t> pack_format;
  std::optional<std::string> icon;  // the cached pack.png
  bool enabled = false;
  std::optional<std::uint64_t> order;  // 0 = top of the stack
  std::optional<bool> compatible;      // none: unknown
  std::uint64_t size = 0;              // a pack file's length; 0 for a folder or a link
};

// Enabled rows first, top of the stack first; then the others by their
// lower-cased titles compared as bytes. For a stable sort.
bool compare_pack_rows(const ResourcePackRow& a, const ResourcePackRow& b);

// <data>/cache/packicons
std::filesystem::path pack_icon_dir(const Folders& folders);
// The icon file "{sha1}.png" in `icon_dir` for bytes that begin as a PNG
// (signature and "IHDR", at least 24 bytes); none for anything else or when
// the file can't be written. Identical icons share one file, left alone when
// it already holds them.
std::optional<std::string> cache_pack_icon(const std::filesystem::path& icon_dir,
                                           const std::optional<std::string>& png);

// The packs of the instance's "resourcepacks" folder, sorted; none when it
// can't be listed. Reads every pack and the version jar afresh and writes
// the icons: blocks on the disk, on the thread that runs the command.
std::vector<ResourcePackRow> resource_pack_rows(const Folders& folders, const Instance& instance);
void write_node(json::Writer& w, const ResourcePackRow& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ResourcePackRow>);

// Puts the packs `enabled` (top of the stack first) into the two options:
// built-in entries stay below them ("vanilla" when there are none), and a
// pack whose pack.mcmeta in `packs_dir` says it doesn't suit `game_format`
// is marked incompatible. A name with "/" or "\" is "Invalid pack name",
// the list then unchanged.
Status choose_resource_packs(OptionList& list, const std::vector<std::string>& enabled,
                             std::optional<std::int64_t> game_format,
                             const std::filesystem::path& packs_dir);

}  // namespace quarn
