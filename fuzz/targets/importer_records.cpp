// Other launchers' records as the importer reads them from their folders:
// MultiMC/Prism (instance.cfg, mmc-pack.json), CurseForge, ATLauncher and
// GDLauncher, the Modrinth App (profile.json, app.db), the official
// launcher's profiles and a launcher folder's configuration. The first byte
// picks the layout; the rest is the file (two files split at a 0x1E byte).
// Every record found must be found again by its path, as the import does,
// and its row must be JSON.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importer/classify.hpp"
#include "importer/found_instance.hpp"
#include "importer/modrinth_app.hpp"
#include "importer/multimc.hpp"
#include "importer/reread.hpp"
#include "support/scratch_folder.hpp"

namespace {

using namespace quarn;
namespace fs = std::filesystem;

struct Layout {
  const char* folder;  // under the scratch folder's "launcher"
  const char* first;
  const char* second;  // or nullptr
};

constexpr Layout kLayouts[] = {
    {"instances/Pack", "instance.cfg", "mmc-pack.json"},
    {"Instances/Pack", "minecraftinstance.json", nullptr},
    {"instances/Pack", "instance.json", nullptr},
    {"instances/Pack", "config.json", nullptr},
    {"profiles/Pack", "profile.json", nullptr},
    {"", "launcher_profiles.json", nullptr},
    {"", "app.db", nullptr},
    {"", "prismlauncher.cfg", nullptr},
};

void write_layout(const fs::path& launcher, const Layout& layout, std::string_view bytes,
                  bool game_folders) {
  const fs::path folder = launcher / layout.folder;
  std::string_view first = bytes, second;
  if (layout.second) {
    const auto split = bytes.find('\x1e');
    if (split != std::string_view::npos) {
      first = bytes.substr(0, split);
      second = bytes.substr(split + 1);
    }
  }
  fuzz::write_bytes(folder / layout.first, first);
  if (layout.second) fuzz::write_bytes(folder / layout.second, second);
  if (game_folders) {
    for (const char* sub : {"instances/Pack/.minecraft/saves/World", "profiles/Pack/mods",
                            "Instances/Pack/saves", "saves/World"})
      fs::create_directories(launcher / sub);
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Layout& layout = kLayouts[(data[0] & 0x7F) % std::size(kLayouts)];
  const fs::path& scratch = fuzz::fresh_folder();
  const fs::path launcher = scratch / "launcher";
  write_layout(launcher, layout,
               std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
               (data[0] & 0x80) != 0);

  std::vector<FoundInstance> found = read_external_folder(launcher / layout.folder);
  for (FoundInstance& f : read_external_folder(launcher)) found.push_back(std::move(f));
  for (FoundInstance& f : read_modrinth_app_db(launcher)) found.push_back(std::move(f));
  (void)multimc_instances_dir(launcher);

  std::vector<ExternalInstance> rows;
  for (const FoundInstance& f : found) {
    // The import finds a database row again through the "profiles" folder
    // its path lies in; a row naming a folder elsewhere (an absolute path
    // the database holds) is shown but can't be found that way.
    const bool through_profiles =
        f.source != "Modrinth App" || fs::path(f.path).parent_path().filename() == "profiles";
    if (through_profiles) {
      auto again = reread_external_instance(f.path);
      fuzz::expect(again.has_value() && again->path == f.path,
                   "a record found by the scan is not found again by its path", f.path);
    }
    ExternalInstance row;
    row.source = f.source;
    row.path = f.path;
    row.name = f.name;
    row.game_version = f.game_version.id;
    row.loader = f.loader;
    row.loader_version = f.loader_version;
    row.play_time_secs = f.play_time_secs;
    row.note = f.note;
    row.problem = f.problem;
    rows.push_back(std::move(row));
  }
  const std::string text = json::text_of(rows);
  fuzz::expect(json::parse_document(text).has_value(), "the rows are not JSON", text);
  return 0;
}
