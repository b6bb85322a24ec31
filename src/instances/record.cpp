// The instance record as JSON: one table per record for both readers and both
// writers. Key order here is the record's order.

#include "instances/record.hpp"

#include <chrono>

#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

// The match is case-sensitive, so "Fabric" and an empty text give false. The record readers below
// do not call this; a caller that needs a known loader has to ask.
bool is_known_loader(std::string_view loader) {
  for (std::string_view known : {"vanilla", "fabric", "forge", "quilt", "neoforge"})
    if (loader == known) return true;
  return false;
}

// The limit counts characters, not bytes: 128 two-byte letters take 256 bytes and are all kept.
std::string cut_instance_name(std::string_view name) {
  return truncate_chars(name, kMaxInstanceNameChars);
}

using json::field;
using json::Field;
using json::Node;
using json::Road;

namespace {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid and nothing depends on start-up order between source files.
const std::vector<Field<WindowSettings>>& window_fields() {
  static const std::vector<Field<WindowSettings>> fields = {
      field("custom", &WindowSettings::custom),
      field("width", &WindowSettings::width),
      field("height", &WindowSettings::height),
      field("fullscreen", &WindowSettings::fullscreen),
  };
  return fields;
}

// The strings are the stored and sent keys, independent of the member names. Renaming a member is
// free; renaming a string changes instance.json and the UI's type together.
const std::vector<Field<ModpackRef>>& modpack_fields() {
  static const std::vector<Field<ModpackRef>> fields = {
      field("projectId", &ModpackRef::project_id),
      field("versionId", &ModpackRef::version_id),
      field("title", &ModpackRef::title),
      field("iconUrl", &ModpackRef::icon_url),
  };
  return fields;
}

// A member added to Instance needs a row here, or it is neither saved nor read and falls back to
// its default on the next load. The order is part of the format, so moving a row changes the array
// form.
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
      field("window", &Instance::window),
      field("gameDir", &Instance::game_dir),
      field("installedVersion", &Instance::installed_version),
      field("performancePreset", &Instance::performance_preset),
      field("modpack", &Instance::modpack),
      field("importedFrom", &Instance::imported_from),
  };
  return fields;
}

const std::vector<Field<InstanceView>>& view_fields() {
  // embed re-targets the Instance rows at the view's inner record, so the view is one flat object:
  // the 20 record keys first, then the three added here. A new Instance row shows up in the view
  // by itself.
  static const std::vector<Field<InstanceView>> fields = [] {
    auto all = json::embed(&InstanceView::instance, instance_fields());
    all.push_back(field("path", &InstanceView::path));
    all.push_back(field("resolvedGameDir", &InstanceView::resolved_game_dir));
    all.push_back(field("running", &InstanceView::running));
    return all;
  }();
  return fields;
}

}  // namespace

std::string ts_node(json::TsSink& ts, std::type_identity<WindowSettings>) {
  return json::ts_record(ts, "WindowSettings", window_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ModpackRef>) {
  return json::ts_record(ts, "ModpackRef", modpack_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<Instance>) {
  return json::ts_record(ts, "Instance", instance_fields());
}

// Uses the table that write_node for the view uses, so the declared type and the data sent cannot
// drift apart.
std::string ts_node(json::TsSink& ts, std::type_identity<InstanceView>) {
  return json::ts_record(ts, "InstanceView", view_fields());
}

json::ReadResult<WindowSettings> read_node(const Node& n, Road road,
                                           std::type_identity<WindowSettings>) {
  // The default record passed in stands for a window of 1280 by 720, neither custom nor
  // fullscreen.
  return json::read_record(n, road, "struct WindowSettings", WindowSettings{}, window_fields());
}

void write_node(json::Writer& w, const WindowSettings& window) {
  json::write_record(w, window, window_fields());
}

json::ReadResult<ModpackRef> read_node(const Node& n, Road road, std::type_identity<ModpackRef>) {
  return json::read_record(n, road, "struct ModpackRef", ModpackRef{}, modpack_fields());
}

void write_node(json::Writer& w, const ModpackRef& modpack) {
  json::write_record(w, modpack, modpack_fields());
}

// The member default of 0 would mean 1970, and scan_instances, which sorts never-played instances
// by this time, would put such a record last.
Instance instance_default() {
  Instance i;
  i.created_at = unix_time_ms();
  return i;
}

// Copies everything, the id included. Give the copy a new id before saving, as duplicate_worker
// does, or save_instance would write over the original's instance.json.
Instance clone_instance(const Instance& instance) {
  return instance;
}

// Shared by the text and value readers, which differ only in the road they pass. The default is
// made anew on each call, so its creation time is that of this read.
json::ReadResult<Instance> instance_from_node(const Node& node, Road road) {
  return json::read_record(node, road, "struct Instance", instance_default(), instance_fields());
}

// Broken JSON and a well-formed document that is not a valid record fail at separate steps, but
// both come out through to_error as the same kind of error.
Result<Instance> parse_instance_json(std::string_view bytes) {
  auto doc = json::parse_document(bytes);
  if (!doc) return fail(json::to_error(doc.error()));
  auto i = instance_from_node(*doc, Road::Text);
  if (!i) return fail(json::to_error(i.error()));
  return std::move(*i);
}

// A read error is passed on as it is, which lets a caller tell it from bad content. The id is not
// compared with the folder's name here; scan_instances does that.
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

// Writes the plain record table, not the view's, so the computed path, game folder and running
// state never reach the file.
std::string instance_file_text(const Instance& instance) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_record(w, instance, instance_fields());
  return w.take();
}

void write_node(json::Writer& w, const InstanceView& view) {
  json::write_record(w, view, view_fields());
}

}  // namespace quarn
