#pragma once
// A home folder as players have it when they bring instances from other
// launchers: what the MultiMC family, CurseForge, ATLauncher, GDLauncher,
// the Modrinth App and the official launcher keep, and a plain game folder,
// each written the way its Part describes (our own files: no other
// launcher's files are read or copied). The import tests and the Library
// page's browser test (through quarn-test-services) lay it out.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::testing {

// The base folders the launchers' roots hang from.
struct LauncherBases {
  std::filesystem::path home;    // HOME
  std::filesystem::path data;    // $XDG_DATA_HOME, by default home/.local/share
  std::filesystem::path config;  // $XDG_CONFIG_HOME, by default home/.config
  static LauncherBases under(const std::filesystem::path& home);
};

struct LauncherHome {
  LauncherBases bases;
  // The launchers' own folders, each left as the fixture wrote it.
  std::filesystem::path prism;             // data/PrismLauncher (InstanceDir relative)
  std::filesystem::path polymc;            // data/PolyMC (InstanceDir absolute)
  std::filesystem::path polymc_instances;  // where that InstanceDir points
  std::filesystem::path prism_flatpak;     // the Flatpak Prism (InstanceDir empty)
  std::filesystem::path curseforge;        // home/curseforge/minecraft/Instances
  std::filesystem::path atlauncher;        // data/ATLauncher/instances
  std::filesystem::path gdlauncher;        // config/gdlauncher_carbon/data/instances
  std::filesystem::path gdlauncher_next;   // config/gdlauncher_next/instances
  std::filesystem::path modrinth;          // data/ModrinthApp (a WAL-mode app.db)
  std::filesystem::path theseus;           // config/com.modrinth.theseus (app.db without profiles)
  std::filesystem::path minecraft;         // home/.minecraft (launcher_profiles.json)
  std::filesystem::path plain;             // home/lunar-mc: a game folder no root reaches
  std::filesystem::path outside;           // home/outside: what a link in an instance points at

  // The instance folders the tests name.
  // "  Fabric Pack  ", with the awkward entries in its live "minecraft" and a
  // stale ".minecraft" beside it.
  std::filesystem::path prism_fabric() const;
  // Every folder above, for checking that nothing in them changed.
  std::vector<std::filesystem::path> launcher_folders() const;
};

// Lays the fixture out under `home` with the default XDG folders.
LauncherHome lay_out_launcher_home(const std::filesystem::path& home);
// The same with the data and configuration folders given.
LauncherHome lay_out_launcher_home(const LauncherBases& bases);

// A SQLite database made of `statements`, in write-ahead-log mode. With
// `leave_wal`, the log is not folded in when the connection closes, so the
// rows written last live only in "{file}-wal".
void make_sqlite_db(const std::filesystem::path& file, const std::vector<std::string>& statements,
                    bool leave_wal = false);

// Everything below `root`: each entry's path relative to it, with its kind
// and, for a file, its size and content; a link's target, never followed;
// FIFOs and the like by kind only (never opened).
std::map<std::string, std::string> tree_listing(const std::filesystem::path& root);

// The regular files below `root`, by path relative to it.
std::set<std::string> files_below(const std::filesystem::path& root);

// A FIFO at `path` (parents made).
void make_fifo(const std::filesystem::path& path);

}  // namespace quarn::testing
