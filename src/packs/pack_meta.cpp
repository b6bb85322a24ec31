/*
 * Recognises packs in a folder and reads the two files that describe one, pack.mcmeta and
 * pack.png. A pack may be a directory or a zip archive, and both forms fill the same struct, so
 * callers needn't tell them apart. The two parts are read independently: a broken pack.mcmeta
 * still leaves the icon.
 */
#include "packs/pack_meta.hpp"

#include "archive/zip_reader.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::optional<json::Value> parsed(std::string_view text) {
  auto value = json::parse_value(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<std::string> folder_file(const std::filesystem::path& file) {
  // The cap keeps a huge file in a pack folder from being loaded whole.
  auto bytes = read_file(file, kMetadataEntryBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool is_pack_entry(const std::filesystem::path& path, std::string_view name) {
  auto info = file_info(path, Links::Follow);
  // Only a directory is settled here; a failed lookup falls through to the name test.
  if (info && info->is_directory()) return true;
  return unicode_lower(name).ends_with(".zip");
}

std::string pack_title(std::string_view name) {
  while (name.ends_with(".zip")) name.remove_suffix(4);
  return std::string(name);
}

PackMeta read_pack_meta(const std::filesystem::path& path) {
  PackMeta meta;
  auto info = file_info(path, Links::Follow);
  if (info && info->is_directory()) {
    if (auto text = folder_file(path / "pack.mcmeta")) meta.mcmeta = parsed(*text);
    meta.png = folder_file(path / "pack.png");
    return meta;
  }
  auto zip = open_archive(path, Links::Follow);
  if (!zip) return meta;
  if (auto text = read_zip_entry(*zip, "pack.mcmeta")) {
    std::string_view body = *text;
    if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
    meta.mcmeta = parsed(body);
  }
  meta.png = read_zip_entry(*zip, "pack.png");
  return meta;
}

}  // namespace quarn
