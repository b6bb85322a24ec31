// A .mrpack: its index read from the zip, each entry read whole as other
// archives' entries are, and its overrides unpacked into a new game folder,
// where every file must land inside that folder and nothing else may appear.
// The first byte chooses the archive: odd, the rest is the zip as it comes;
// even, the rest lists entries ("name" 0x1F "bytes", 0x1E between entries)
// zipped here, so that names and contents change rather than the zip's
// structure.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/zip_reader.hpp"
#include "modpack/format.hpp"
#include "modpack/overrides.hpp"
#include "platform/archive_files.hpp"
#include "support/scratch_folder.hpp"
#include "support/zip_bytes.hpp"
#include "util/paths.hpp"

namespace {

std::string archive_of(std::string_view input) {
  if (input.empty()) return {};
  const bool raw = (input.front() & 1) != 0;
  input.remove_prefix(1);
  if (raw) return std::string(input);
  quarn::fuzz::ZipEntries entries;
  while (!input.empty() && entries.size() < 64) {
    const std::string_view entry = input.substr(0, input.find('\x1e'));
    input.remove_prefix(std::min(input.size(), entry.size() + 1));
    const auto split = entry.find('\x1f');
    if (split == std::string_view::npos)
      entries.emplace_back(std::string(entry), std::string());
    else
      entries.emplace_back(std::string(entry.substr(0, split)),
                           std::string(entry.substr(split + 1)));
  }
  return quarn::fuzz::zip_bytes(entries);
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  namespace fs = std::filesystem;
  const fs::path& scratch = fuzz::fresh_folder();
  const fs::path archive = scratch / "pack.mrpack";
  const fs::path game_dir = scratch / "instance" / "minecraft";
  fuzz::write_bytes(archive,
                    archive_of(std::string_view(reinterpret_cast<const char*>(data), size)));
  fs::create_directories(game_dir);

  // The pack opened once, as the install opens it. Each entry whole, as the
  // installers' files are read: what is held must follow the bytes read,
  // whatever size the directory states.
  if (auto zip = open_archive(archive)) {
    (void)read_mrpack_index(*zip);
    for (std::uint64_t i = 0; i < zip->count() && i < 64; ++i) (void)zip->read_at(i);
    (void)extract_overrides(*zip, game_dir);
  }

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
