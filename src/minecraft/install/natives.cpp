/*
 * Unpacks the native archives of the allowed libraries into one folder. Libraries are taken in
 * list order, each one's archive is found under the game data folder, and its entries are streamed
 * out one by one. A file already in place is kept, so the earlier archive wins when two hold the
 * same name.
 */
#include "minecraft/install/natives.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "archive/zip_reader.hpp"
#include "minecraft/install/library_paths.hpp"
#include "platform/archive_files.hpp"
#include "platform/folders.hpp"
#include "platform/place_file.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Streams one entry to a new file; a short or corrupted entry (a failed
// checksum included) is a file error.
Status unpack_entry(const ZipReader& archive, std::uint64_t index, const fs::path& place) {
  return place_new_file(place, [&](FileHandle& out) -> Status {
    return archive.stream_at(index,
                             [&out](std::string_view slice) { return out.write_all(slice); });
  });
}

Status extract_archive(const fs::path& archive, const fs::path& natives_dir) {
  auto zip = TRY(open_archive(archive));
  const std::uint64_t count = zip.count();
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip.name(i);
    if (!entry) return fail(Error::zip(fmt::format("Can't read the name of entry {}", i)));
    std::string_view name = *entry;
    // Folder entries are known by their trailing separator, in either style. The empty check must
    // come first, as back() on an empty view is undefined.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    if (name.starts_with("META-INF")) continue;
    auto place = TRY(safe_archive_path(natives_dir, name));
    auto present = TRY(anything_at(place));
    // This also lets a repeated run pass over what an earlier one unpacked.
    if (present) continue;
    TRY(unpack_entry(zip, i, place));
  }
  return ok();
}

}  // namespace

Status extract_natives(const fs::path& game_data, const std::vector<Library>& libraries,
                       const fs::path& natives_dir, const OsFacts& facts) {
  TRY(make_dirs(natives_dir));
  for (const Library& lib : libraries) {
    // All feature flags are off here, so a library whose rule expects one to be on is not unpacked
    // through that rule.
    if (!rules_allow(lib.rules, FeatureFlags{}, facts)) continue;
    auto native = natives_artifact(lib, facts);
    if (!native || !native->path) continue;
    auto archive = TRY(document_path(game_data / "libraries", *native->path));
    TRY(extract_archive(archive, natives_dir));
  }
  return ok();
}

}  // namespace quarn
