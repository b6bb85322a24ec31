/*
 * Finds what can be imported from the game's own folder layout and describes it as FoundInstance
 * records. read_vanilla_profiles picks the profiles out of the launcher's JSON and passes them one
 * by one to read_profile, which settles the loader and game version first, since the copy filter
 * it picks afterwards depends on the loader. read_minecraft_folder covers a folder that has worlds
 * but no profile file, so the two readers don't both describe the same folder. Both ways end in
 * finish_external_instance.
 */
#include "importer/vanilla.hpp"

#include <charconv>
#include <map>

#include "importer/reader_common.hpp"
#include "minecraft/loaders/neoforge_game_version.hpp"
#include "platform/path_queries.hpp"
#include "platform/system_memory.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

const std::vector<std::string>& worlds_packs_settings() {
  static const std::vector<std::string> names = {
      "saves",       "resourcepacks", "shaderpacks",        "screenshots", "schematics",
      "options.txt", "optionsof.txt", "optionsshaders.txt", "servers.dat"};
  return names;
}

// The base list is copied, so the mod folders added here never reach the shared static one.
// read_profile has to settle found.loader before it asks for this filter.
CopyFilter shared_folder_filter(std::string_view loader) {
  CopyFilter filter{true, worlds_packs_settings()};
  if (loader != "vanilla")
    for (const char* name : {"mods", "config", "defaultconfigs"}) filter.names.push_back(name);
  return filter;
}

CopyFilter own_folder_filter() {
  return {false,
          {"versions", "libraries", "assets", "bin", "runtime", "webcache2", "cachedImages"}};
}

// "{loader}-loader-{loader version}-{game version}"; false when the rest
// holds no "-".
bool split_loader_id(std::string_view id, std::string_view prefix, const char* loader,
                     FoundInstance& found) {
  if (!id.starts_with(prefix)) return false;
  const std::string_view rest = id.substr(prefix.size());
  // The first dash ends the loader version, so a game version with dashes of its own stays whole:
  // 0.15.7-1.21-pre1 gives 0.15.7 and 1.21-pre1. Nothing is written to found until the dash is
  // there, so a false result leaves it untouched for the next form.
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  found.loader = loader;
  found.loader_version = std::string(rest.substr(0, dash));
  found.game_version = FoundVersion::exact(std::string(rest.substr(dash + 1)));
  return true;
}

bool has_text(const std::optional<std::string>& s) {
  return s && !is_blank(*s);
}

// The memory of the profile's javaArgs, kept when plausible.
std::optional<std::uint32_t> profile_memory(const Node* profile) {
  auto args = found_text(profile, "javaArgs");
  if (!args) return std::nullopt;
  auto mb = xmx_megabytes(*args);
  if (!mb) return std::nullopt;
  return accept_memory_mb(*mb, total_memory_bytes());
}

// The launcher writes 1970-01-02T00:00:00.000Z as the last use of the
// profiles it makes itself until they are played: that, or anything before
// it, is never.
std::optional<std::int64_t> profile_last_used(std::string_view text) {
  // One day in milliseconds, 24 * 60 * 60 * 1000, counted from the epoch.
  constexpr std::int64_t kNeverPlayedMs = 86'400'000;
  auto ms = parse_rfc3339_millis(text);
  if (!ms || *ms <= kNeverPlayedMs) return std::nullopt;
  return ms;
}

FoundInstance read_profile(const fs::path& folder, const std::string& key, const Node* profile) {
  FoundInstance found;
  found.source = "Minecraft Launcher";
  found.path = path_text(folder) + "#" + key;
  const std::string type = found_text(profile, "type").value_or("custom");
  const std::string version_id = found_text(profile, "lastVersionId").value_or("");

  auto name = found_text(profile, "name");
  // A blank name counts as a missing one; the type's fixed label comes next and the profile key
  // last.
  if (has_text(name))
    found.name = *name;
  else if (type == "latest-snapshot")
    found.name = "Latest snapshot";
  else if (type == "latest-release")
    found.name = "Latest release";
  else
    found.name = key;

  // Either the type or the version id can ask for a moving version; the id is parsed for a loader
  // only when neither does.
  if (type == "latest-release" || version_id == "latest-release")
    found.game_version = FoundVersion::latest_release();
  else if (type == "latest-snapshot" || version_id == "latest-snapshot")
    found.game_version = FoundVersion::latest_snapshot();
  else
    read_profile_version_id(trim_unicode_ws(version_id), found);

  // Joining with an absolute gameDir drops folder and keeps gameDir alone, so the one join below
  // serves both forms.
  auto game_dir = found_text(profile, "gameDir");
  if (!has_text(game_dir)) {
    found.game_dir = folder;
    found.copy_filter = shared_folder_filter(found.loader);
  } else {
    // As written; a relative one belongs to the launcher's folder, never to
    // whatever folder Quarn was started in.
    const fs::path own = folder / *game_dir;
    found.game_dir = own;
    // A gameDir that leads back to the launcher's folder gets the same filter as a missing one.
    found.copy_filter =
        same_components(own, folder) ? shared_folder_filter(found.loader) : own_folder_filter();
  }
  if (auto used = found_text(profile, "lastUsed")) found.last_played = profile_last_used(*used);
  found.memory_mb = profile_memory(profile);
  return finish_external_instance(std::move(found));
}

}  // namespace

void read_profile_version_id(std::string_view id, FoundInstance& found) {
  found.loader = "vanilla";
  // Clears what the caller's record may already hold; the OptiFine and plain forms below set no
  // loader and keep these values.
  found.loader_version.reset();
  if (split_loader_id(id, "fabric-loader-", "fabric", found)) return;
  if (split_loader_id(id, "quilt-loader-", "quilt", found)) return;
  if (id.starts_with("neoforge-")) {
    const std::string_view rest = id.substr(9);
    found.loader = "neoforge";
    found.loader_version = std::string(rest);
    // This form of id names no game version, so it is derived from the NeoForge version and left
    // unknown when that gives none.
    auto game = neoforge_game_version(rest);
    found.game_version = game ? FoundVersion::exact(*game) : FoundVersion::unknown();
    return;
  }
  if (const std::size_t at = id.find("-forge"); at != std::string_view::npos) {
    const std::string game(id.substr(0, at));
    // Six is the length of "-forge". For 1.12.2-forge-1.12.2-14.23.5 the rest is -1.12.2-14.23.5;
    // the leading dash goes, then the repeated game version, and 14.23.5 remains.
    // 1.20.1-forge-47.2.0 has no repeat and gives 47.2.0.
    std::string_view rest = id.substr(at + 6);
    while (rest.starts_with('-')) rest.remove_prefix(1);
    if (rest.starts_with(game + "-")) rest.remove_prefix(game.size() + 1);
    found.loader = "forge";
    found.loader_version = std::string(rest);
    found.game_version = FoundVersion::exact(game);
    return;
  }
  if (const std::size_t at = id.find("-OptiFine"); at != std::string_view::npos) {
    found.game_version = FoundVersion::exact(std::string(id.substr(0, at)));
    found.note = "OptiFine itself isn't carried over";
    return;
  }
  found.game_version = FoundVersion::exact(std::string(id));
}

std::optional<std::uint64_t> xmx_megabytes(std::string_view java_args) {
  for (std::string_view token : split_unicode_ws(java_args)) {
    if (!token.starts_with("-Xmx")) continue;
    token.remove_prefix(4);
    std::size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + digits, number);
    // A first -Xmx that has no digits, or a number past 64 bits, ends the search; later tokens are
    // not tried.
    if (digits == 0 || ec != std::errc()) return std::nullopt;
    const std::string unit = ascii_lower(token.substr(digits));
    if (unit.empty() || unit == "m") return number;
    // Rounds down: 524288k gives 512, and anything below 1024k gives 0.
    if (unit == "k") return number / 1024;
    // A size past 64 bits is no size, never a wrapped one.
    if (unit == "g" && number <= UINT64_MAX / 1024) return number * 1024;
    // Reached by a unit other than these, such as the "gb" of -Xmx4gb, and by a g size too large
    // to multiply.
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<FoundInstance> read_vanilla_profiles(const fs::path& folder) {
  auto doc = read_json_file(folder / "launcher_profiles.json");
  if (!doc || doc->type != Node::Type::Object) return {};
  const Node* profiles = found_object(&*doc, "profiles");
  if (!profiles) return {};
  // By key in byte order, a repeated key with its last value.
  std::map<std::string, const Node*> by_key;
  // The map points into doc's nodes instead of copying them, so doc has to outlive the loop that
  // builds the records.
  for (const auto& [key, value] : profiles->members) by_key[key] = &value;
  std::vector<FoundInstance> out;
  for (const auto& [key, value] : by_key) out.push_back(read_profile(folder, key, value));
  return out;
}

std::optional<FoundInstance> read_minecraft_folder(const fs::path& folder) {
  if (exists_at(folder / "launcher_profiles.json")) return std::nullopt;
  if (!is_folder_at(folder / "saves")) return std::nullopt;
  FoundInstance found;
  found.source = "Minecraft folder";
  // The fixed suffix stands where read_profile puts the profile key.
  found.path = path_text(folder) + "#folder";
  found.name = "Your .minecraft worlds & packs";
  found.game_version = FoundVersion::latest_release();
  found.game_dir = folder;
  found.copy_filter = {true, worlds_packs_settings()};
  found.note = "Worlds, packs and settings used by Lunar, Badlion and Feather";
  return finish_external_instance(std::move(found));
}

}  // namespace quarn
