#pragma once
// Where other launchers keep their data on this desktop: the places the
// importer's automatic scan looks at, in the order it visits them.

#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

// What lies at a root, and so which reader is handed it.
enum class LauncherRootKind {
  MultiMcFamily,        // a MultiMC, PolyMC or Prism Launcher folder
  CurseForgeInstances,  // a folder of CurseForge instance folders
  ModrinthAppData,      // the Modrinth App's data folder (app.db, profiles)
  ATLauncherInstances,  // a folder of ATLauncher instance folders
  GDLauncherInstances,  // a folder of GDLauncher instance folders (instance.json)
  GDLauncherLegacy,     // a folder of older GDLauncher instance folders (config.json)
  MinecraftFolder,      // the official launcher's game folder
};

struct LauncherRoot {
  LauncherRootKind kind;
  // The launcher's name for the MultiMC family, whose readers take it from
  // the root; empty for the others, whose readers name themselves.
  std::string label;
  std::filesystem::path path;
};

// The roots, in scan order, whose base folder (the user's data folder, the
// configuration folder, the home folder) can be told; a root is listed
// whether or not anything is there. Reads the environment on every call.
std::vector<LauncherRoot> launcher_roots();

}  // namespace quarn
