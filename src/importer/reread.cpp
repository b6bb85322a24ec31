/*
 * Finds the record a row's path came from by running the readers again and comparing their paths
 * with it. The path is tried as a plain game folder, then as a profile, then as an instance
 * folder, and the first reading that succeeds wins.
 */
#include "importer/reread.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "importer/classify.hpp"
#include "importer/vanilla.hpp"
#include "platform/path_queries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::optional<FoundInstance> found_with_path(std::vector<FoundInstance> found,
                                             std::string_view path) {
  for (auto& f : found)
    if (f.path == path) return std::move(f);
  return std::nullopt;
}

// A profile row "{folder}#{key}", or the same with the folder's
// launcher_profiles.json before the "#".
std::optional<FoundInstance> reread_profile(std::string_view path) {
  // For "/a#b#c" the prefixes tried are "/a#b", then "/a". At position 0 the loop must stop: hash
  // - 1 would wrap and start the search over from the right.
  for (std::size_t hash = path.rfind('#'); hash != std::string_view::npos;
       hash = hash == 0 ? std::string_view::npos : path.rfind('#', hash - 1)) {
    const fs::path prefix(std::string(path.substr(0, hash)));
    if (prefix.filename() == "launcher_profiles.json") {
      const fs::path folder = prefix.parent_path();
      const std::string row = path_text(folder) + "#" + std::string(path.substr(hash + 1));
      if (auto found = found_with_path(read_vanilla_profiles(folder), row)) return found;
    } else if (exists_at(prefix / "launcher_profiles.json")) {
      if (auto found = found_with_path(read_vanilla_profiles(prefix), path)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundInstance> reread_external_instance(std::string_view path) {
  if (path.ends_with("#folder")) {
    const fs::path folder(std::string(path.substr(0, path.size() - 7)));
    if (auto found = read_minecraft_folder(folder)) return found;
  }
  // A path ending in "#folder" comes here too when no plain folder was read, since "folder" may be
  // a profile's key.
  if (auto found = reread_profile(path)) return found;
  return found_with_path(read_external_folder(fs::path(std::string(path))), path);
}

}  // namespace quarn
