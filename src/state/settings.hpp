#pragma once
// The user's settings: one record stored as settings.json in the app data
// folder. Field order is the file's order, the compact form's order and the
// order of the array form.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Background {
  std::string kind = "liquid";
  std::optional<std::string> value;
  float dim = 0.3f;
  bool operator==(const Background&) const = default;
};

struct Notifications {
  bool downloads = true;
  bool crashes = true;
  bool game_updates = true;
  bool operator==(const Notifications&) const = default;
};

struct Settings {
  std::string theme = "dark";
  std::string accent = "auto";
  float glass_intensity = 0.7f;
  std::uint32_t blur = 28;
  float transparency = 0.64f;
  Background background;
  std::string motion = "full";
  bool ambient_effects = true;
  float ui_scale = 1.0f;
  std::string startup_page = "home";
  std::string on_game_launch = "minimize";
  bool reopen_on_exit = true;
  bool show_news = true;
  bool check_updates = true;
  Notifications notifications;
  bool cosmetics = true;
  bool discord_presence = true;
  bool discord_show_server = true;
  bool memories = true;
  bool memories_every_advancement = false;
  bool clips = false;
  std::uint32_t clip_seconds = 20;
  std::string clip_quality = "720p";
  std::uint32_t clips_max_mb = 5120;
  std::optional<std::string> game_data_dir;
  std::uint32_t download_concurrency = 16;
  std::uint32_t default_memory_mb = 1024;  // default_settings computes it
  std::string default_jvm_args;
  std::optional<std::string> default_version;
  std::string default_loader = "fabric";
  std::optional<std::string> msa_client_id;
  std::optional<std::string> active_account;
  std::optional<std::string> selected_instance;
  bool onboarded = false;
  bool operator==(const Settings&) const = default;
};

json::ReadResult<Background> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<Background>);
void write_node(json::Writer& w, const Background& b);
json::ReadResult<Notifications> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<Notifications>);
void write_node(json::Writer& w, const Notifications& n);
std::string ts_node(json::TsSink& ts, std::type_identity<Background>);
std::string ts_node(json::TsSink& ts, std::type_identity<Notifications>);
// The record as the page has it (replies and settings://changed), read with
// the defaults of default_settings() for what it leaves out.
json::ReadResult<Settings> read_node(const json::Node& n, json::Road road,
                                     std::type_identity<Settings>);
void write_node(json::Writer& w, const Settings& s);
std::string ts_node(json::TsSink& ts, std::type_identity<Settings>);

// Memory figures from the total physical memory in MiB (0 when unknown).
std::uint32_t memory_default_mb(std::uint64_t total_mib);
std::uint32_t memory_modded_mb(std::uint64_t total_mib);  // the same rule, up to 6144
std::uint32_t memory_bound_mb(std::uint64_t total_mib);

Settings default_settings();
Settings sanitize_settings(Settings s);
// Same, with the machine's memory given (tests; the plain forms ask the OS).
Settings default_settings_for(std::uint64_t total_mib);
Settings sanitize_settings_for(Settings s, std::uint64_t total_mib);

// settings.json text → record (no range rules). Errors carry positions.
Result<Settings> parse_settings(std::string_view text);
// The `settings` argument of save_settings, already parsed.
Result<Settings> settings_from_value(const json::Value& v);
json::ReadResult<Settings> settings_from_node(const json::Node& n, json::Road road);

// The file form: pretty, every key, no line break at the end.
std::string settings_file_text(const Settings& s);
Status write_settings_file(const std::filesystem::path& path, const Settings& s);

}  // namespace quarn
