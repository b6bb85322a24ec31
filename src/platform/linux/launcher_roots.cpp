/*
 * Builds the list of folders where game launchers may keep their instances, each with a kind and a
 * label that may be empty. The candidates are not looked up on disk, so an entry says where to
 * look, not that something is there.
 */
#include "platform/launcher_roots.hpp"

#include "platform/known_folders.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::vector<LauncherRoot> launcher_roots() {
  using K = LauncherRootKind;
  const auto data = user_data_dir();
  const auto config = user_config_dir();
  const auto home = home_dir();
  std::vector<LauncherRoot> roots;
  auto add = [&roots](const Result<fs::path>& base, K kind, const char* label, const char* rel) {
    // A base folder that could not be found drops its own candidates and leaves the rest.
    if (base) roots.push_back({kind, label, *base / rel});
  };
  add(data, K::MultiMcFamily, "Prism Launcher", "PrismLauncher");
  add(data, K::MultiMcFamily, "PolyMC", "PolyMC");
  add(home, K::MultiMcFamily, "PolyMC", ".var/app/org.polymc.PolyMC/data/PolyMC");
  add(home, K::MultiMcFamily, "Prism Launcher", "Library/Application Support/PrismLauncher");
  // Same folder as the first entry unless XDG_DATA_HOME points elsewhere, so the list can hold one
  // path twice.
  add(home, K::MultiMcFamily, "Prism Launcher", ".local/share/PrismLauncher");
  add(home, K::MultiMcFamily, "Prism Launcher",
      ".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher");
  add(home, K::CurseForgeInstances, "", "curseforge/minecraft/Instances");
  add(data, K::ModrinthAppData, "", "ModrinthApp");
  add(config, K::ModrinthAppData, "", "com.modrinth.theseus");
  add(data, K::ATLauncherInstances, "", "ATLauncher/instances");
  add(home, K::ATLauncherInstances, "", ".var/app/com.atlauncher.ATLauncher/data/instances");
  add(config, K::GDLauncherInstances, "", "gdlauncher_carbon/data/instances");
  add(config, K::GDLauncherLegacy, "", "gdlauncher_next/instances");
  add(home, K::MinecraftFolder, "", ".minecraft");
  return roots;
}

}  // namespace quarn
