#pragma once
// Small folders for the importer's readers, one per case, each holding the
// files a launcher would keep there; and the problems every reader tells in
// the same words.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace quarn::testing {

inline constexpr const char* kMissingGameFolder =
    "This instance has no game folder yet. Launch it once in its own launcher, then import it.";
inline constexpr const char* kUnknownVersion = "Couldn't tell which Minecraft version this uses.";

// Each folder is "caseN" (N counting from 1) under one temporary folder, so
// a reader that names an instance after its folder gives that name.
struct CaseFolders {
  TempDir dir;
  int made = 0;
  // The files by name; a name ending in "/" is a folder.
  std::filesystem::path make(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::filesystem::path folder = dir / ("case" + std::to_string(++made));
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
      if (name.ends_with("/"))
        std::filesystem::create_directories(folder / name);
      else
        write_text(folder / name, text);
    }
    return folder;
  }
};

// A MultiMC family mmc-pack.json of these components (JSON objects with
// commas between them).
inline std::string mmc_pack(const std::string& components) {
  return R"({"components":[)" + components + "]}";
}

}  // namespace quarn::testing
