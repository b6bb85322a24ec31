/*
 * Turns the text of a pack's index into records and back, and answers what an install asks of it:
 * game version, loader and whether a download address is acceptable. One field table per record
 * serves both reading and writing, so the two directions can't drift apart. From an opened
 * archive, the index entry is gathered into memory under a size cap and then parsed straight from
 * that text. The install code calls the lookups afterwards on the parsed index.
 */
#include "modpack/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "archive/zip_reader.hpp"
#include "net/endpoints.hpp"

namespace quarn {

using json::field;
using json::Field;
using json::Node;
using json::Road;

// The header declares only the reading side, and the index's table below covers a list of these
// records, so their writer is declared ahead of it.
void write_node(json::Writer& w, const MrpackFile& file);

namespace {

// An explicit null reads as no map at all, just like a missing key; anything else must be a valid
// text map, whose error is passed on unchanged.
json::ReadResult<std::optional<json::TextMap>> read_optional_text_map(const Node& n, Road road) {
  if (n.type == Node::Type::Null) return std::optional<json::TextMap>{};
  auto map = json::read_text_map(n, road);
  if (!map) return std::unexpected(std::move(map.error()));
  return std::optional<json::TextMap>{std::move(*map)};
}

// The order here is the order of the written keys and of the values in the positional form, so
// moving a row changes both. Rows ending in `true` are required.
const std::vector<Field<MrpackFile>>& mrpack_file_fields() {
  static const std::vector<Field<MrpackFile>> fields = {
      field("path", &MrpackFile::path, true),
      field("hashes", &MrpackFile::hashes, &json::read_text_map, true),
      field("env", &MrpackFile::env, &read_optional_text_map),
      field("downloads", &MrpackFile::downloads, true),
      field("fileSize", &MrpackFile::file_size, true),
  };
  return fields;
}

const std::vector<Field<MrpackIndex>>& index_fields() {
  static const std::vector<Field<MrpackIndex>> fields = {
      field("formatVersion", &MrpackIndex::format_version, true),
      field("game", &MrpackIndex::game, true),
      field("versionId", &MrpackIndex::version_id, true),
      field("name", &MrpackIndex::name, true),
      field("summary", &MrpackIndex::summary),
      field("files", &MrpackIndex::files, true),
      field("dependencies", &MrpackIndex::dependencies, &json::read_text_map, true),
  };
  return fields;
}

// refuse_curseforge in install.cpp spells this name out itself; the two have to stay the same.
constexpr std::string_view kIndexName = "modrinth.index.json";

}  // namespace

void write_node(json::Writer& w, const MrpackFile& file) {
  json::write_record(w, file, mrpack_file_fields(), json::Absent::Omit);
}

json::ReadResult<MrpackFile> read_node(const Node& n, Road road, std::type_identity<MrpackFile>) {
  return json::read_record(n, road, "struct MrpackFile", MrpackFile{}, mrpack_file_fields());
}

json::ReadResult<MrpackIndex> read_node(const Node& n, Road road, std::type_identity<MrpackIndex>) {
  return json::read_record(n, road, "struct MrpackIndex", MrpackIndex{}, index_fields());
}

Result<MrpackIndex> parse_mrpack_index(std::string_view text) {
  // Straight from the text: a large pack's file list never exists as a tree.
  auto index = json::read_document(text, "struct MrpackIndex", MrpackIndex{}, index_fields());
  if (!index) return fail(json::to_error(index.error()));
  return std::move(*index);
}

std::string mrpack_index_text(const MrpackIndex& index) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_record(w, index, index_fields(), json::Absent::Omit);
  return w.take();
}

Result<MrpackIndex> read_mrpack_index(const ZipReader& zip) {
  const auto entry = zip.find(kIndexName);
  if (!entry)
    return fail(Error::msg("This isn't a Modrinth modpack (modrinth.index.json is missing)."));
  // The text grows with the bytes read, never with the size the archive
  // states, and the cap holds on the bytes read.
  std::string text;
  auto read = zip.stream_at(*entry, [&text](std::string_view slice) -> Status {
    // Slices are appended only after passing this test, so `text` never exceeds the cap and the
    // subtraction can't wrap. With 10 bytes of room left, a slice of 10 is taken and one of 11 is
    // refused.
    if (slice.size() > kMaxIndexBytes - text.size())
      return fail(Error::msg(
          fmt::format("The modpack's {} is larger than {} MiB, which no real pack needs.",
                      kIndexName, kMaxIndexBytes >> 20)));
    text.append(slice);
    return ok();
  });
  if (!read) {
    // Archive errors become I/O errors with the same detail; other kinds, such as the size message
    // above, go through as they are.
    if (read.error().is(ErrorKind::Zip)) return fail(Error::io(read.error().detail()));
    return fail(std::move(read.error()));
  }
  return parse_mrpack_index(text);
}

Result<std::string> mrpack_game_version(const MrpackIndex& index) {
  const auto it = index.dependencies.find("minecraft");
  if (it == index.dependencies.end())
    return fail(Error::msg("The modpack doesn't say which Minecraft version it needs."));
  return it->second;
}

std::pair<std::string, std::optional<std::string>> mrpack_loader(
    const json::TextMap& dependencies) {
  // The row order decides when a pack names several loaders: "forge" beside "fabric-loader" gives
  // "fabric" with the fabric version.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLoaders = {{
      {"fabric-loader", "fabric"},
      {"quilt-loader", "quilt"},
      {"neoforge", "neoforge"},
      {"forge", "forge"},
  }};
  for (const auto& [key, loader] : kLoaders) {
    const auto it = dependencies.find(std::string(key));
    if (it != dependencies.end()) return {std::string(loader), it->second};
  }
  return {"vanilla", std::nullopt};
}

bool is_allowed_download_url(const Endpoints& endpoints, std::string_view address) {
  for (const Endpoint* host :
       {&endpoints.modrinth_cdn, &endpoints.github, &endpoints.github_raw, &endpoints.gitlab}) {
    const std::string base = host->base();
    if (address == base) return true;
    if (address.size() > base.size() && address.starts_with(base) && address[base.size()] == '/')
      return true;
  }
  return false;
}

}  // namespace quarn
