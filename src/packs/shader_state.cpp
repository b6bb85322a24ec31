/*
 * Gathers the state of an instance's shaders from three places: the shaderpacks folder,
 * iris.properties, and the mods it has. The mods are judged by jar names first and the content
 * index second, which together decide the one support value. Nothing is kept between calls, and
 * each source falls back to its own empty value, so a missing properties file still leaves the
 * pack list filled. The field tables at the end describe the same structs for JSON and TypeScript.
 */
#include "packs/shader_state.hpp"

#include <algorithm>

#include "instances/store.hpp"
#include "packs/iris_properties.hpp"
#include "packs/pack_meta.hpp"
#include "platform/dir_listing.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

std::vector<ShaderPackRow> shader_pack_rows(const std::filesystem::path& folder) {
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return {};
  // Holds the lower-cased title beside its row, so it is computed once per pack and not in every
  // comparison of the sort.
  struct Sorted {
    std::string key;
    ShaderPackRow row;
  };
  std::vector<Sorted> found;
  for (const DirEntry& entry : listing->entries) {
    if (!is_pack_entry(folder / entry.name, entry.name)) continue;
    ShaderPackRow row;
    row.file_name = lossy_utf8(entry.name);
    row.title = pack_title(row.file_name);
    // The listing's own information is used here, whereas is_pack_entry looks at the path with
    // links followed; a linked pack is therefore listed with size 0.
    row.size = entry.info.is_regular() ? entry.info.size : 0;
    std::string key = unicode_lower(row.title);
    found.push_back({std::move(key), std::move(row)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Sorted& a, const Sorted& b) { return a.key < b.key; });
  std::vector<ShaderPackRow> rows;
  for (Sorted& s : found) rows.push_back(std::move(s.row));
  return rows;
}

std::string shader_support(const std::vector<std::string>& mod_names, const ContentIndex& index) {
  // The order is the precedence: an instance with both Iris and OptiFine reports "iris". The
  // strings are also the values the UI receives.
  for (const char* mod : {"iris", "oculus", "optifine"})
    if (has_mod_named(mod_names, index, mod)) return mod;
  return "none";
}

}  // namespace

std::vector<std::string> list_dir_names(const std::filesystem::path& folder) {
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return {};
  std::vector<std::string> names;
  for (const DirEntry& entry : listing->entries) names.push_back(unicode_lower(entry.name));
  return names;
}

bool has_mod_named(const std::vector<std::string>& mod_names, const ContentIndex& index,
                   std::string_view needle) {
  for (const std::string& name : mod_names)
    if (name.find(needle) != std::string::npos) return true;
  for (const auto& [key, entry] : index)
    if (entry.project_type == "mod" && unicode_lower(entry.title).find(needle) != std::string::npos)
      return true;
  return false;
}

ShaderState read_shader_state(const Folders& folders, const Instance& instance) {
  const std::filesystem::path game_dir = resolve_game_dir(folders, instance);
  ShaderState s;
  s.packs = shader_pack_rows(game_dir / "shaderpacks");
  const OptionList props = read_properties_file(iris_properties_path(folders, instance));
  // An empty value means no pack is chosen and leaves `active` none, just like a missing option.
  if (const std::string* pack = find_option(props, "shaderPack"); pack && !pack->empty())
    s.active = *pack;
  const std::string* enabled = find_option(props, "enableShaders");
  // A missing option reads as off, and so does any other spelling, such as "True".
  s.enabled = enabled && *enabled == "true";
  std::vector<std::string> jars;
  // The names come back lower-cased, so "Iris.JAR" passes this test too. A file such as
  // "iris.jar.disabled" doesn't, and its mod can then be found only through the index.
  for (std::string& name : list_dir_names(game_dir / "mods"))
    if (name.ends_with(".jar")) jars.push_back(std::move(name));
  s.support = shader_support(jars, load_content_index(folders, instance.id));
  return s;
}

namespace {

const std::vector<json::Field<ShaderPackRow>>& shader_pack_fields() {
  static const std::vector<json::Field<ShaderPackRow>> fields{
      json::field("fileName", &ShaderPackRow::file_name),
      json::field("title", &ShaderPackRow::title),
      json::field("size", &ShaderPackRow::size),
  };
  return fields;
}

// The literal list narrows the TypeScript type of "support" and must hold every value
// shader_support can return; a new mod there needs an entry here.
const std::vector<json::Field<ShaderState>>& shader_state_fields() {
  static const std::vector<json::Field<ShaderState>> fields{
      json::field("packs", &ShaderState::packs),
      json::field("active", &ShaderState::active),
      json::field("enabled", &ShaderState::enabled),
      json::typed(json::field("support", &ShaderState::support),
                  json::ts_literals({"iris", "oculus", "optifine", "none"})),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const ShaderPackRow& v) {
  json::write_record(w, v, shader_pack_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ShaderPackRow>) {
  return json::ts_record(ts, "ShaderPackRow", shader_pack_fields());
}

void write_node(json::Writer& w, const ShaderState& v) {
  json::write_record(w, v, shader_state_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ShaderState>) {
  return json::ts_record(ts, "ShaderState", shader_state_fields());
}

}  // namespace quarn
