#include "modpack/overrides.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "archive/zip_reader.hpp"
#include "platform/disk_space.hpp"
#include "platform/place_file.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// A name made only of "" and "." components joins to the game folder itself,
// which no file may replace.
bool names_game_folder(std::string_view name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") return false;
    start = end + 1;
  }
  return true;
}

// Entry modes are ignored: a link entry becomes a plain file of its bytes.
// The file is renamed into place, so a file already there is replaced, never
// written through.
Status unpack_override(const ZipReader& zip, std::uint64_t index, const fs::path& place) {
  return place_new_file(place, [&](FileHandle& out) -> Status {
    return zip.stream_at(index, [&out](std::string_view slice) { return out.write_all(slice); });
  });
}

// Calls `each` with the index and the name after the prefix of every file
// entry under `prefix`, in archive order.
Status for_each_override(const ZipReader& zip, std::string_view prefix,
                         const std::function<Status(std::uint64_t, std::string_view)>& each) {
  const std::uint64_t count = zip.count();
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip.name(i);
    if (!entry) return fail(Error::zip(fmt::format("Can't read the name of entry {}", i)));
    std::string_view name = *entry;
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    if (name.back() == '/' || name.back() == '\\') continue;
    TRY(each(i, name.substr(prefix.size())));
  }
  return ok();
}

Status extract_prefix(const ZipReader& zip, std::string_view prefix, const fs::path& game_dir) {
  return for_each_override(zip, prefix, [&](std::uint64_t i, std::string_view name) -> Status {
    auto place = TRY(pack_place(game_dir, name));
    return unpack_override(zip, i, place);
  });
}

}  // namespace

Result<fs::path> pack_place(const fs::path& game_dir, std::string_view name) {
  auto place = TRY(safe_archive_path(game_dir, name));
  if (names_game_folder(name))
    return fail(Error::msg(fmt::format("Refusing unsafe path in archive: {}", name)));
  return place;
}

Status check_overrides_fit(const ZipReader& zip, std::uint64_t free_bytes) {
  std::uint64_t stated = 0;
  for (std::string_view prefix : {"overrides/", "client-overrides/"}) {
    TRY(for_each_override(zip, prefix, [&](std::uint64_t i, std::string_view) -> Status {
      // An entry that states no size can't be held to one.
      auto size = zip.stated_size(i);
      if (!size) return fail(Error::zip(fmt::format("Entry {} of the archive states no size", i)));
      stated = *size > UINT64_MAX - stated ? UINT64_MAX : stated + *size;
      return ok();
    }));
  }
  return check_disk_room(stated, free_bytes, "This modpack's files");
}

Status check_overrides_fit_disk(const ZipReader& pack, const fs::path& game_dir) {
  auto free_bytes = TRY(free_disk_bytes(game_dir));
  return check_overrides_fit(pack, free_bytes);
}

Status extract_overrides(const ZipReader& pack, const fs::path& game_dir) {
  TRY(extract_prefix(pack, "overrides/", game_dir));
  return extract_prefix(pack, "client-overrides/", game_dir);
}

}  // namespace quarn
