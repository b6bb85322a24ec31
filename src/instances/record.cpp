// The instance record as JSON: both readers and both writers. Key order here
// is the record's order.

#include "instances/record.hpp"

#include <chrono>

#include "platform/fs.hpp"

namespace quarn {

namespace {

using json::field;
using json::Field;
using json::Node;
using json::Road;

json::ReadResult<WindowSettings> read_window(const Node& n, Road road) {
  static const std::vector<Field<WindowSettings>> fields = {
      field("custom", &WindowSettings::custom),
      field("width", &WindowSettings::width),
      field("height", &WindowSettings::height),
      field("fullscreen", &WindowSettings::fullscreen),
  };
  return json::read_record(n, road, "struct WindowSettings", WindowSettings{}, fields);
}

json::ReadResult<ModpackRef> read_modpack(const Node& n, Road road) {
  static const std::vector<Field<ModpackRef>> fields = {
      field("projectId", &ModpackRef::project_id),
      field("versionId", &ModpackRef::version_id),
      field("title", &ModpackRef::title),
      field("iconUrl", &ModpackRef::icon_url),
  };
  return json::read_record(n, road, "struct ModpackRef", ModpackRef{}, fields);
}

json::ReadResult<std::optional<ModpackRef>> read_opt_modpack(const Node& n, Road road) {
  if (n.type == Node::Type::Null) return std::optional<ModpackRef>{};
  auto m = read_modpack(n, road);
  if (!m) return std::unexpected(std::move(m.error()));
  return std::optional<ModpackRef>(std::move(*m));
}

const std::vector<Field<Instance>>& instance_fields() {
  static const std::vector<Field<Instance>> fields = {
      field("id", &Instance::id),
      field("name", &Instance::name),
      field("icon", &Instance::icon),
      field("gameVersion", &Instance::game_version),
      field("loader", &Instance::loader),
      field("loaderVersion", &Instance::loader_version),
      field("createdAt", &Instance::created_at),
      field("lastPlayed", &Instance::last_played),
      field("playTimeSecs", &Instance::play_time_secs),
      field("javaPath", &Instance::java_path),
      field("memoryMb", &Instance::memory_mb),
      field("jvmPreset", &Instance::jvm_preset),
      field("jvmArgs", &Instance::jvm_args),
      field("gameArgs", &Instance::game_args),
      field("window", &Instance::window, &read_window),
      field("gameDir", &Instance::game_dir),
      field("installedVersion", &Instance::installed_version),
      field("performancePreset", &Instance::performance_preset),
      field("modpack", &Instance::modpack, &read_opt_modpack),
      field("importedFrom", &Instance::imported_from),
  };
  return fields;
}

template <class N>
void write_opt_number(json::Writer& w, std::string_view key, const std::optional<N>& v) {
  w.key(key);
  if (v)
    w.value(*v);
  else
    w.null();
}

// The twenty members, inside an object the caller opened.
void write_members(json::Writer& w, const Instance& i) {
  w.member("id", i.id);
  w.member("name", i.name);
  w.member("icon", i.icon);
  w.member("gameVersion", i.game_version);
  w.member("loader", i.loader);
  w.member("loaderVersion", i.loader_version);
  w.member("createdAt", i.created_at);
  write_opt_number(w, "lastPlayed", i.last_played);
  w.member("playTimeSecs", i.play_time_secs);
  w.member("javaPath", i.java_path);
  write_opt_number(w, "memoryMb", i.memory_mb);
  w.member("jvmPreset", i.jvm_preset);
  w.member("jvmArgs", i.jvm_args);
  w.member("gameArgs", i.game_args);
  w.key("window").begin_object();
  w.member("custom", i.window.custom);
  w.member("width", i.window.width);
  w.member("height", i.window.height);
  w.member("fullscreen", i.window.fullscreen);
  w.end_object();
  w.member("gameDir", i.game_dir);
  w.member("installedVersion", i.installed_version);
  w.member("performancePreset", i.performance_preset);
  w.key("modpack");
  if (i.modpack) {
    w.begin_object();
    w.member("projectId", i.modpack->project_id);
    w.member("versionId", i.modpack->version_id);
    w.member("title", i.modpack->title);
    w.member("iconUrl", i.modpack->icon_url);
    w.end_object();
  } else {
    w.null();
  }
  w.member("importedFrom", i.imported_from);
}

}  // namespace

Instance instance_default() {
  Instance i;
  i.created_at = unix_time_ms();
  return i;
}

Instance clone_instance(const Instance& instance) {
  return instance;
}

json::ReadResult<Instance> instance_from_node(const Node& node, Road road) {
  return json::read_record(node, road, "struct Instance", instance_default(), instance_fields());
}

Result<Instance> parse_instance_json(std::string_view bytes) {
  auto doc = json::parse_document(bytes);
  if (!doc) return fail(json::to_error(doc.error()));
  auto i = instance_from_node(*doc, Road::Text);
  if (!i) return fail(json::to_error(i.error()));
  return std::move(*i);
}

Result<Instance> read_instance_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(std::move(bytes.error()));
  return parse_instance_json(*bytes);
}

Result<Instance> instance_from_value(const json::Value& value) {
  auto i = instance_from_node(json::from_value(value), Road::Value);
  if (!i) return fail(json::to_error(i.error()));
  return std::move(*i);
}

std::string instance_file_text(const Instance& instance) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  write_members(w, instance);
  w.end_object();
  return w.take();
}

void write_instance_view(const InstanceView& view, std::string& out) {
  json::Writer w;
  w.begin_object();
  write_members(w, view.instance);
  w.member("path", view.path);
  w.member("resolvedGameDir", view.resolved_game_dir);
  w.member("running", view.running);
  w.end_object();
  out += w.str();
}

std::string instance_view_json(InstanceView view) {
  std::string out;
  write_instance_view(view, out);
  return out;
}

}  // namespace quarn
