#include "importer/classify.hpp"

#include "importer/atlauncher.hpp"
#include "importer/curseforge.hpp"
#include "importer/modrinth_app.hpp"
#include "importer/multimc.hpp"
#include "importer/reader_common.hpp"
#include "importer/vanilla.hpp"
#include "platform/path_queries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::vector<FoundInstance> one_or_none(std::optional<FoundInstance> found) {
  std::vector<FoundInstance> out;
  if (found) out.push_back(std::move(*found));
  return out;
}

// The folder's path without trailing separators, so that its parent is the
// folder that holds it.
fs::path without_trailing_separator(fs::path p) {
  while (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return p;
}

}  // namespace

std::vector<FoundInstance> read_external_folder(const fs::path& folder) {
  auto holds = [&folder](const char* name) { return exists_at(folder / name); };
  if (holds("instance.cfg") || holds("mmc-pack.json"))
    return one_or_none(read_multimc_instance(folder, "MultiMC / Prism"));
  if (holds("minecraftinstance.json")) return one_or_none(read_curseforge_instance(folder));
  if (holds("instance.json")) {
    auto found = read_atlauncher_instance(folder);
    if (!found) found = read_gdlauncher_instance(folder);
    if (found) return one_or_none(std::move(found));
  }
  if (holds("config.json"))
    if (auto found = read_gdlauncher_config(folder)) return one_or_none(std::move(found));
  // A profile the Modrinth App's database lists reads as the database says,
  // whatever an older profile.json left in its folder says: the rows of the
  // automatic scan come from the database, and importing one must bring
  // what its row showed.
  const fs::path self = without_trailing_separator(folder);
  const fs::path parent = self.parent_path();
  if (self.has_relative_path() && parent.filename() == "profiles" && parent.has_relative_path()) {
    auto kept = keep_found_by_path(read_modrinth_app_db(parent.parent_path()), path_text(folder));
    if (!kept.empty()) return kept;
  }
  if (holds("profile.json"))
    if (auto found = read_modrinth_profile(folder)) return one_or_none(std::move(found));
  if (holds("launcher_profiles.json")) return read_vanilla_profiles(folder);
  return one_or_none(read_minecraft_folder(folder));
}

}  // namespace quarn
