// A .mrpack as the archive comes: its index read from the zip, each entry
// read whole as other archives' entries are, and its overrides unpacked into
// a new game folder, where every file must land inside that folder and
// nothing else may appear.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "modpack/format.hpp"
#include "modpack/overrides.hpp"
#include "support/scratch_folder.hpp"
#include "util/paths.hpp"
#include "util/zip_reader.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  namespace fs = std::filesystem;
  const fs::path& scratch = fuzz::fresh_folder();
  const fs::path archive = scratch / "pack.mrpack";
  const fs::path game_dir = scratch / "instance" / "minecraft";
  fuzz::write_bytes(archive, std::string_view(reinterpret_cast<const char*>(data), size));
  fs::create_directories(game_dir);

  (void)read_mrpack_index_worker(archive);
  // Each entry whole, as the installers' files are read: what is held must
  // follow the bytes read, whatever size the directory states.
  if (auto zip = ZipReader::open(archive))
    for (std::uint64_t i = 0; i < zip->count() && i < 64; ++i) (void)zip->read_at(i);
  (void)extract_overrides_worker(archive, game_dir);

  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(scratch, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    fuzz::expect(!it->is_symlink(ec), "unpacking made a link", p.string());
    if (p == archive || p == scratch / "instance" || p == game_dir) continue;
    fuzz::expect(path_starts_with(p, game_dir), "unpacking wrote outside the game folder",
                 p.string());
  }
  return 0;
}
