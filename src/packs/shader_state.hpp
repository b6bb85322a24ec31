#pragma once
// What the shader page shows of an instance: its shader packs, the active
// one and the switch from iris.properties, and which shader mod it has.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_index.hpp"
#include "util/json.hpp"

namespace quarn {

struct Folders;
struct Instance;

struct ShaderPackRow {
  std::string file_name;   // as listed, invalid UTF-8 replaced
  std::string title;       // pack_title of the name
  std::uint64_t size = 0;  // a pack file's length; 0 for a folder or a link
};

struct ShaderState {
  std::vector<ShaderPackRow> packs;   // by lower-cased title, listing order among equals
  std::optional<std::string> active;  // "shaderPack" when not empty
  bool enabled = false;               // "enableShaders" is exactly "true"
  std::string support;                // "iris", "oculus", "optifine" or "none"
};

void write_node(json::Writer& w, const ShaderPackRow& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ShaderPackRow>);
void write_node(json::Writer& w, const ShaderState& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ShaderState>);

// The folder's entry names, invalid UTF-8 replaced and lower-cased; none
// when it can't be listed.
std::vector<std::string> list_dir_names(const std::filesystem::path& folder);

// Whether a lower-cased mod file name holds `needle` (lower case), or a
// "mod" entry of the index has a title that does, lower-cased: the index
// still knows a mod whose file is switched off or renamed.
bool has_mod_named(const std::vector<std::string>& mod_names, const ContentIndex& index,
                   std::string_view needle);

// Reads the folders, iris.properties and the content index afresh; missing
// or unreadable parts count as empty. Blocks on the disk; takes no lock.
ShaderState read_shader_state(const Folders& folders, const Instance& instance);

}  // namespace quarn
