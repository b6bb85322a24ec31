#pragma once
// The instance record: one playable set-up of the game, stored as
// instance.json in its folder and sent to the UI as a view. Field order is the
// key order of every JSON form and the element order of the array form.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/clock.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct WindowSettings {
  bool custom = false;
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  bool fullscreen = false;
  bool operator==(const WindowSettings&) const = default;
};

struct ModpackRef {
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;
  std::string title;
  std::optional<std::string> icon_url;
  bool operator==(const ModpackRef&) const = default;
};

// "vanilla", "fabric", "forge", "quilt" or "neoforge", exactly.
bool is_known_loader(std::string_view loader);

// The most characters (Unicode scalar values) an instance's name keeps,
// whether the player typed it or it came from a modpack or another
// launcher's files: far above any real name, and it keeps a record, its
// listings and every reply that names it small.
inline constexpr std::size_t kMaxInstanceNameChars = 128;
// The name's first kMaxInstanceNameChars characters.
std::string cut_instance_name(std::string_view name);

struct Instance {
  std::string id;
  std::string name = "New instance";
  std::string icon = "grass";
  std::string game_version;
  std::string loader = "vanilla";
  std::optional<std::string> loader_version;
  std::int64_t created_at = 0;  // ms since the epoch; instance_default() sets now
  std::optional<std::int64_t> last_played;
  std::uint64_t play_time_secs = 0;
  std::optional<std::string> java_path;
  std::optional<std::uint32_t> memory_mb;
  std::string jvm_preset = "balanced";
  std::string jvm_args;
  std::string game_args;
  WindowSettings window;
  std::optional<std::string> game_dir;
  std::optional<std::string> installed_version;
  std::optional<std::string> performance_preset;
  std::optional<ModpackRef> modpack;
  std::optional<std::string> imported_from;
  bool operator==(const Instance&) const = default;
};

// The record as the UI sees it: every field, then three computed ones.
struct InstanceView {
  Instance instance;
  std::string path;               // the instance folder
  std::string resolved_game_dir;  // the game folder actually used
  bool running = false;
};

json::ReadResult<WindowSettings> read_node(const json::Node& n, json::Road road,
                                           std::type_identity<WindowSettings>);
void write_node(json::Writer& w, const WindowSettings& window);
json::ReadResult<ModpackRef> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<ModpackRef>);
void write_node(json::Writer& w, const ModpackRef& modpack);
std::string ts_node(json::TsSink& ts, std::type_identity<WindowSettings>);
std::string ts_node(json::TsSink& ts, std::type_identity<ModpackRef>);
// The record as instance.json and update_instance hold it.
std::string ts_node(json::TsSink& ts, std::type_identity<Instance>);
// As the UI sees it: the record's keys, then "path", "resolvedGameDir" and
// "running".
void write_node(json::Writer& w, const InstanceView& view);
std::string ts_node(json::TsSink& ts, std::type_identity<InstanceView>);

// The defaults, with createdAt = now.
Instance instance_default();
Instance clone_instance(const Instance& instance);

// Text road (instance.json): strict, a byte-order mark or trailing bytes
// reject the record. Errors are Json, with positions.
Result<Instance> parse_instance_json(std::string_view bytes);
// Io when the file cannot be read, Json when it does not hold one record.
Result<Instance> read_instance_file(const std::filesystem::path& path);
// Value road (the `instance` argument of update_instance).
Result<Instance> instance_from_value(const json::Value& value);
json::ReadResult<Instance> instance_from_node(const json::Node& node, json::Road road);

// The pretty file form: every key, absent values as null, no final newline.
std::string instance_file_text(const Instance& instance);

}  // namespace quarn
