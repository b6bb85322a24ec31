#pragma once
// The installer's client processors: Java programs from the libraries folder
// that patch the game, run one after another as child processes, each
// checked by the SHA-1 of the files it promises. A processor whose files are
// already in place is not run again.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/forge/install_profile.hpp"
#include "state/folders.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"

namespace quarn {

// "NeoForge" for "neoforge", "Forge" for anything else.
std::string loader_label(std::string_view loader);
// The game data folder's "libraries".
std::filesystem::path libraries_dir(const Folders& folders);
// The library's file under `libraries`: "Bad library coordinate {}" for a
// coordinate of fewer than three parts, "Refusing unsafe path in archive: {}"
// (or absolute) for one whose path would leave the folder, so Java never
// runs a jar from outside it.
Result<std::filesystem::path> library_path(const std::filesystem::path& libraries,
                                           std::string_view coordinate);

// Everything the stage needs besides the profile.
struct ProcessorInputs {
  std::filesystem::path installer;               // the cached installer jar, for the processors
  const ZipReader* installer_archive = nullptr;  // the same, opened once for the install
  std::filesystem::path libraries;               // libraries_dir
  std::filesystem::path data_dir;                // where data files of the installer are unpacked
  std::filesystem::path client_jar;              // the game version's client jar
  std::string game_version;
  std::filesystem::path game_data;  // ROOT, and the processors' working folder
  std::filesystem::path java;
  std::string label;  // loader_label
};

using DataMap = std::map<std::string, std::string>;

// The profile's client values, resolved (quoted literals, data files
// unpacked into data_dir, "[coordinate]" library paths), plus SIDE,
// MINECRAFT_JAR, MINECRAFT_VERSION, ROOT, INSTALLER and LIBRARY_DIR.
Result<DataMap> build_data_map(const std::map<std::string, SidedValue>& data,
                               const ProcessorInputs& in);

// Those whose sides are absent or name "client", in profile order.
std::vector<const Processor*> client_processors(const std::vector<Processor>& processors);

// "[coordinate]" → its library path; otherwise each "{name}" replaced by its
// value ("Installer references unknown value {name}").
Result<std::string> resolve_processor_arg(std::string_view arg, const DataMap& map,
                                          const std::filesystem::path& libraries);
Result<std::vector<std::string>> resolve_processor_args(const std::vector<std::string>& args,
                                                        const DataMap& map,
                                                        const std::filesystem::path& libraries);

// The stage "Patching Minecraft for {label}": counts the selected processors
// as the task's files, checks the task's cancel flag before each one.
Status run_processors(const TaskHandle& task, const std::map<std::string, SidedValue>& data,
                      const std::vector<Processor>& processors, const ProcessorInputs& in);

}  // namespace quarn
