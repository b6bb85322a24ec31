#include "importer/multimc.hpp"

#include "importer/ini_file.hpp"
#include "importer/reader_common.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "platform/system_memory.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

struct MmcComponent {
  std::string uid;
  std::optional<std::string> version;
  std::optional<std::string> cached_version;
  bool disabled = false;  // switched off by the player: the launcher starts without it
};

struct MmcPack {
  std::vector<MmcComponent> components;
};

json::ReadResult<MmcComponent> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<MmcComponent>) {
  return json::read_record<MmcComponent>(
      n, road, "struct Component", MmcComponent{},
      {
          json::field("uid", &MmcComponent::uid, true),
          json::field("version", &MmcComponent::version),
          json::field("cachedVersion", &MmcComponent::cached_version),
          json::field("disabled", &MmcComponent::disabled),
      });
}

// The components, or none when the file is missing or unreadable: a byte
// order mark, a repeated key, a component without uid or a value of another
// type spoil the whole file.
std::vector<MmcComponent> read_mmc_pack(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return {};
  auto doc = json::parse_document(*bytes);
  if (!doc) return {};
  auto pack = json::read_record<MmcPack>(*doc, json::Road::Text, "struct Pack", MmcPack{},
                                         {json::field("components", &MmcPack::components)});
  if (!pack) return {};
  return std::move(pack->components);
}

constexpr std::string_view kLiteLoaderUid = "com.mumfrey.liteloader";

std::optional<std::string> mmc_loader_key(std::string_view uid) {
  if (uid == "net.minecraftforge") return "forge";
  if (uid == "net.neoforged") return "neoforge";
  if (uid == "net.fabricmc.fabric-loader") return "fabric";
  if (uid == "org.quiltmc.quilt-loader") return "quilt";
  return std::nullopt;
}

bool ini_true(const IniMap& ini, const char* key) {
  auto it = ini.find(key);
  return it != ini.end() && it->second == "true";
}

const std::string* ini_value(const IniMap& ini, const char* key) {
  auto it = ini.find(key);
  return it == ini.end() ? nullptr : &it->second;
}

void read_mmc_settings(const IniMap& ini, FoundInstance& found) {
  if (const auto* played = ini_value(ini, "totalTimePlayed"))
    found.play_time_secs = ini_u64(*played).value_or(0);
  if (const auto* last = ini_value(ini, "lastLaunchTime"))
    if (auto ms = ini_i64(*last); ms && *ms > 0) found.last_played = ms;
  if (ini_true(ini, "OverrideMemory"))
    if (const auto* max = ini_value(ini, "MaxMemAlloc"))
      if (auto mb = ini_u64(*max)) found.memory_mb = accept_memory_mb(*mb, total_memory_bytes());
  if (ini_true(ini, "OverrideJavaArgs"))
    if (const auto* args = ini_value(ini, "JvmArgs")) found.jvm_args = *args;
  if (ini_true(ini, "OverrideWindow")) {
    WindowSettings window;
    window.custom = true;
    const auto* width = ini_value(ini, "MinecraftWinWidth");
    const auto* height = ini_value(ini, "MinecraftWinHeight");
    window.width = (width ? ini_u32(*width) : std::nullopt).value_or(854);
    window.height = (height ? ini_u32(*height) : std::nullopt).value_or(480);
    window.fullscreen = ini_true(ini, "LaunchMaximized");
    found.window = window;
  }
}

// Whether Prism Launcher keeps the instance: its configuration lies beside
// the instances folder, or (an instances folder elsewhere) the instance's
// own instance.cfg was written by QSettings, as only Prism's is. MultiMC's
// and PolyMC's configuration beside it says otherwise.
bool kept_by_prism(const fs::path& folder, bool sectioned_cfg) {
  fs::path self = folder;
  while (self.has_relative_path() && !self.has_filename()) self = self.parent_path();
  const fs::path launcher = self.parent_path().parent_path();
  if (exists_at(launcher / "prismlauncher.cfg", Links::NoFollow)) return true;
  for (const char* cfg : {"polymc.cfg", "multimc.cfg"})
    if (exists_at(launcher / cfg, Links::NoFollow)) return false;
  return sectioned_cfg;
}

// Prism 9 plays in "minecraft" and falls back on ".minecraft"; MultiMC and
// PolyMC do the reverse. An instance Prism upgraded often holds both, the
// one it no longer plays in left stale.
std::optional<fs::path> mmc_game_dir(const fs::path& folder, bool prism) {
  const char* first = prism ? "minecraft" : ".minecraft";
  const char* second = prism ? ".minecraft" : "minecraft";
  for (const char* sub : {first, second})
    if (is_folder_at(folder / sub)) return folder / sub;
  return std::nullopt;
}

}  // namespace

std::optional<FoundInstance> read_multimc_instance(const fs::path& folder, std::string_view label) {
  const IniFile cfg = read_ini_file(folder / "instance.cfg");
  const IniMap& ini = cfg.general;
  const fs::path pack_file = folder / "mmc-pack.json";
  if (ini.empty() && !exists_at(pack_file, Links::NoFollow)) return std::nullopt;

  FoundInstance found;
  found.source = std::string(label);
  found.path = path_text(folder);
  const std::string* name = ini_value(ini, "name");
  found.name = name && !is_blank(*name) ? *name : folder_display_name(folder);

  std::optional<std::optional<std::string>> liteloader;
  for (const MmcComponent& c : read_mmc_pack(pack_file)) {
    if (c.disabled) continue;
    std::optional<std::string> version = c.version ? c.version : c.cached_version;
    if (c.uid == "net.minecraft") {
      found.game_version = version ? FoundVersion::exact(*version) : FoundVersion::unknown();
    } else if (auto key = mmc_loader_key(c.uid)) {
      found.loader = *key;
      found.loader_version = version;
    } else if (c.uid == kLiteLoaderUid) {
      liteloader = version;
    }
  }
  // LiteLoader runs beside another loader or none, and Quarn can't install
  // it: the row names it rather than import the instance without it.
  if (liteloader) {
    found.loader = "liteloader";
    found.loader_version = *liteloader;
  }
  if (const auto* type = ini_value(ini, "InstanceType"); type && *type != "OneSix")
    found.problem = "This instance type isn't supported.";
  found.game_dir = mmc_game_dir(folder, kept_by_prism(folder, cfg.sectioned));
  read_mmc_settings(ini, found);
  return finish_external_instance(std::move(found));
}

fs::path multimc_instances_dir(const fs::path& launcher) {
  for (const char* cfg : {"prismlauncher.cfg", "polymc.cfg", "multimc.cfg"}) {
    const IniMap ini = read_ini_general(launcher / cfg);
    if (ini.empty()) continue;
    const std::string* dir = ini_value(ini, "InstanceDir");
    if (!dir || is_blank(*dir)) break;
    const fs::path value(*dir);
    return value.is_absolute() ? value : launcher / value;
  }
  return launcher / "instances";
}

}  // namespace quarn
