/*
 * Applies the shared line-file functions with "=" as the separator, and adds the rules for picking
 * a shader pack. Reading, changing and writing are separate steps on a list the caller holds.
 */
#include "packs/iris_properties.hpp"

#include "instances/store.hpp"

namespace quarn {

std::filesystem::path iris_properties_path(const Folders& folders, const Instance& instance) {
  return resolve_game_dir(folders, instance) / "config" / "iris.properties";
}

OptionList read_properties_file(const std::filesystem::path& path) {
  return read_line_file(path, '=');
}

Result<OptionList> read_properties_to_change(const std::filesystem::path& path) {
  return read_line_file_to_change(path, '=');
}

void set_property(OptionList& list, std::string_view key, std::string_view value) {
  set_option(list, key, value);
}

Status write_properties_file(const std::filesystem::path& path, const OptionList& list) {
  return write_line_file(path, list, '=');
}

Status check_shader_pack_name(std::string_view name) {
  if (name.find_first_of("/\\\n\r") != std::string_view::npos)
    return std::unexpected(Error::msg("Invalid shader pack name"));
  return {};
}

// Stores the name unchecked, so check_shader_pack_name has to come first. Without a pack only the
// switch changes, and the earlier name stays for the next time shaders are turned on.
void choose_shader_pack(OptionList& list, const std::optional<std::string>& pack) {
  if (pack) {
    set_property(list, "shaderPack", *pack);
    set_property(list, "enableShaders", "true");
  } else {
    set_property(list, "enableShaders", "false");
  }
}

}  // namespace quarn
