/*
 * Builds the list of an instance's resource packs and writes a new choice of packs into its
 * options. Reading joins the folder listing with the stack stored in the options, each pack's own
 * metadata and the game's format; packs and options meet on the text "file/" plus the file name.
 * Both directions reverse the stack, because the options keep the bottom first while rows and
 * callers count from the top. Choosing changes only the option list in memory, so saving it is
 * left to the caller.
 */
#include "packs/resource_packs.hpp"

#include <algorithm>

#include "instances/store.hpp"
#include "packs/game_options.hpp"
#include "packs/pack_format.hpp"
#include "packs/pack_meta.hpp"
#include "packs/text_component.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kFilePrefix = "file/";

bool looks_like_png(std::string_view bytes) {
  // The signature takes bytes 0 to 7 and the first chunk's length 8 to 11, so the chunk type sits
  // at 12; 24 bytes reach to the end of the width and height.
  return bytes.size() >= 24 && bytes.starts_with(kPngSignature) && bytes.substr(12, 4) == "IHDR";
}

std::string description_of(const std::optional<json::Value>& mcmeta) {
  if (!mcmeta || !mcmeta->is_object()) return {};
  auto pack = mcmeta->find("pack");
  if (pack == mcmeta->end() || !pack->is_object()) return {};
  auto description = pack->find("description");
  if (description == pack->end()) return {};
  return text_component_plain(*description);
}

std::optional<std::int64_t> pack_format_of(const std::optional<json::Value>& mcmeta) {
  if (!mcmeta || !mcmeta->is_object()) return std::nullopt;
  auto pack = mcmeta->find("pack");
  if (pack == mcmeta->end()) return std::nullopt;
  // A "pack" that isn't an object needs no test here, since member_int64 gives none for it.
  return member_int64(*pack, "pack_format");
}

bool contains(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

bool compare_pack_rows(const ResourcePackRow& a, const ResourcePackRow& b) {
  // A row with an order goes before one without, and two ordered rows compare by position. Equal
  // orders give false both ways, which the sort needs for a valid ordering.
  if (a.order) return !b.order || *a.order < *b.order;
  if (b.order) return false;
  return unicode_lower(a.title) < unicode_lower(b.title);
}

std::filesystem::path pack_icon_dir(const Folders& folders) {
  return folders.data_dir / "cache" / "packicons";
}

std::optional<std::string> cache_pack_icon(const std::filesystem::path& icon_dir,
                                           const std::optional<std::string>& png) {
  if (!png || !looks_like_png(*png)) return std::nullopt;
  // The name comes from the content, so a changed icon gets a new path and never overwrites the
  // old one.
  const std::filesystem::path file = icon_dir / (sha1_hex(*png) + ".png");
  if (!write_cache_file(file, *png)) return std::nullopt;
  return path_text(file);
}

std::vector<ResourcePackRow> resource_pack_rows(const Folders& folders, const Instance& instance) {
  const std::filesystem::path game_dir = resolve_game_dir(folders, instance);
  std::vector<std::string> stack =
      read_pack_list_option(read_options_file(options_file(game_dir)), "resourcePacks");
  // After this, index 0 is the top: "vanilla", "file/a.zip", "file/b.zip" gives b.zip order 0 and
  // a.zip order 1. Built-in entries keep their places and count too, so the orders of the rows may
  // have gaps.
  std::reverse(stack.begin(), stack.end());
  // Read once ahead of the loop, as it opens the version's jar and is the same for every pack.
  const auto game_format = game_pack_format(folders, instance);
  const std::filesystem::path folder = game_dir / "resourcepacks";
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return {};
  const std::filesystem::path icon_dir = pack_icon_dir(folders);

  std::vector<ResourcePackRow> rows;
  for (const DirEntry& entry : listing->entries) {
    const std::filesystem::path path = folder / entry.name;
    if (!is_pack_entry(path, entry.name)) continue;
    const PackMeta meta = read_pack_meta(path);
    ResourcePackRow row;
    row.file_name = lossy_utf8(entry.name);
    row.title = pack_title(row.file_name);
    row.description = description_of(meta.mcmeta);
    row.pack_format = pack_format_of(meta.mcmeta);
    row.icon = cache_pack_icon(icon_dir, meta.png);
    // Searches from the top, so an entry stored twice counts at its higher place. The name
    // compared is the one with invalid UTF-8 replaced.
    auto at = std::find(stack.begin(), stack.end(), std::string(kFilePrefix) + row.file_name);
    row.enabled = at != stack.end();
    if (row.enabled) row.order = static_cast<std::uint64_t>(at - stack.begin());
    row.compatible = pack_supports_format(game_format, meta.mcmeta);
    row.size = entry.info.is_regular() ? entry.info.size : 0;
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), compare_pack_rows);
  return rows;
}

namespace {

// Shared by the JSON writer and the TypeScript type below, so a field added here reaches both and
// they can't drift apart.
const std::vector<json::Field<ResourcePackRow>>& pack_row_fields() {
  static const std::vector<json::Field<ResourcePackRow>> fields{
      json::field("fileName", &ResourcePackRow::file_name),
      json::field("title", &ResourcePackRow::title),
      json::field("description", &ResourcePackRow::description),
      json::field("packFormat", &ResourcePackRow::pack_format),
      json::field("icon", &ResourcePackRow::icon),
      json::field("enabled", &ResourcePackRow::enabled),
      json::field("order", &ResourcePackRow::order),
      json::field("compatible", &ResourcePackRow::compatible),
      json::field("size", &ResourcePackRow::size),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const ResourcePackRow& v) {
  json::write_record(w, v, pack_row_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ResourcePackRow>) {
  return json::ts_record(ts, "ResourcePackRow", pack_row_fields());
}

Status choose_resource_packs(OptionList& list, const std::vector<std::string>& enabled,
                             std::optional<std::int64_t> game_format,
                             const std::filesystem::path& packs_dir) {
  std::vector<std::string> stack;
  // Built-in entries go in first and keep their order among themselves; old "file/" entries are
  // dropped, as `enabled` replaces them all.
  for (std::string& e : read_pack_list_option(list, "resourcePacks"))
    if (!e.starts_with(kFilePrefix)) stack.push_back(std::move(e));
  if (stack.empty()) stack.push_back("vanilla");
  // Walked backwards to put the top pack last: `enabled` of b.zip, a.zip on an empty stack gives
  // "vanilla", "file/a.zip", "file/b.zip".
  for (auto name = enabled.rbegin(); name != enabled.rend(); ++name) {
    // Must stay ahead of the set_option calls, so that a refused name leaves the list as it was,
    // and ahead of the join with `packs_dir` below.
    if (name->find_first_of("/\\") != std::string::npos)
      return std::unexpected(Error::msg("Invalid pack name"));
    stack.push_back(std::string(kFilePrefix) + *name);
  }

  std::vector<std::string> incompatible;
  // Marks already present survive only for entries still in the new stack, built-in ones included.
  // A kept mark isn't checked against the pack again.
  for (std::string& e : read_pack_list_option(list, "incompatibleResourcePacks"))
    if (contains(stack, e)) incompatible.push_back(std::move(e));
  for (const std::string& name : enabled) {
    std::string entry = std::string(kFilePrefix) + name;
    if (contains(incompatible, entry)) continue;
    // The result has three states: only a definite false marks the pack, while unknown compares
    // unequal to false and leaves it unmarked.
    if (pack_supports_format(game_format, read_pack_meta(packs_dir / name).mcmeta) == false)
      incompatible.push_back(std::move(entry));
  }

  set_option(list, "resourcePacks", pack_list_text(stack));
  set_option(list, "incompatibleResourcePacks", pack_list_text(incompatible));
  return {};
}

}  // namespace quarn
