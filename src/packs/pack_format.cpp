/*
 * Compares the resource format a game version reads with the one a pack declares. The game side is
 * taken from version.json inside the version's jar, the pack side from metadata the caller has
 * already parsed. Both go through the same integer reader, so a value of another type gives no
 * answer instead of a rounded one. The game's format is passed in as an optional, so one lookup
 * can serve many packs.
 */
#include "packs/pack_format.hpp"

#include <limits>

#include "archive/zip_reader.hpp"
#include "instances/record.hpp"
#include "minecraft/install/install.hpp"
#include "platform/archive_files.hpp"
#include "util/paths.hpp"

namespace quarn {

std::optional<std::int64_t> json_int64(const json::Value& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Compared while still unsigned: 9223372036854775808 is one above the limit and would turn
    // negative in the cast below.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> member_int64(const json::Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return json_int64(*it);
}

std::optional<std::int64_t> game_pack_format(const Folders& folders, const Instance& instance) {
  const std::string& version = instance.game_version;
  // The version becomes both a folder and a file name, so it is checked before a path is built
  // from it.
  if (!check_file_name(version)) return std::nullopt;
  auto zip = open_archive(versions_dir(folders) / version / (version + ".jar"));
  if (!zip) return std::nullopt;
  auto text = read_zip_entry(*zip, "version.json");
  if (!text) return std::nullopt;
  auto root = json::parse_value(*text);
  if (!root || !root->is_object()) return std::nullopt;
  auto found = root->find("pack_version");
  if (found == root->end()) return std::nullopt;
  if (found->is_number()) return json_int64(*found);
  if (found->is_object()) {
    if (auto resource = member_int64(*found, "resource")) return resource;
    return member_int64(*found, "resource_major");
  }
  return std::nullopt;
}

std::optional<bool> pack_supports_format(std::optional<std::int64_t> game,
                                         const std::optional<json::Value>& mcmeta) {
  if (!mcmeta || !mcmeta->is_object() || mcmeta->empty()) return std::nullopt;
  auto pack = mcmeta->find("pack");
  if (pack == mcmeta->end() || !pack->is_object() || pack->empty()) return std::nullopt;
  const auto format = member_int64(*pack, "pack_format");
  std::optional<std::int64_t> max;
  if (auto supported = pack->find("supported_formats"); supported != pack->end()) {
    // With pack_format 15 and [15, 18], game 17 fits and game 19 doesn't; without an upper bound
    // only an equal format counts.
    if (supported->is_array() && supported->size() >= 2)
      max = json_int64((*supported)[1]);
    else if (supported->is_object())
      max = member_int64(*supported, "max_inclusive");
  }
  if (!game || !format) return std::nullopt;
  if (*format == *game) return true;
  return max && *format <= *game && *game <= *max;
}

}  // namespace quarn
