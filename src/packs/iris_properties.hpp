#pragma once
// config/iris.properties of the game folder, where the shader mods keep the
// active shader pack ("shaderPack") and the switch ("enableShaders"). Its
// lines are options.txt's with "=" for ":"; comment lines are pairs like
// any other, so a line without "=" comes back with one.

#include <filesystem>
#include <optional>
#include <string>

#include "packs/options_file.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;
struct Instance;

std::filesystem::path iris_properties_path(const Folders& folders, const Instance& instance);

// Never fails: missing, unreadable or not UTF-8 reads as empty.
OptionList read_properties_file(const std::filesystem::path& path);
// As read_line_file_to_change: a file there that isn't UTF-8 text is refused.
Result<OptionList> read_properties_to_change(const std::filesystem::path& path);
// As set_option.
void set_property(OptionList& list, std::string_view key, std::string_view value);
// Creates the config folder when it is missing.
Status write_properties_file(const std::filesystem::path& path, const OptionList& list);

// A name a shader pack may have: not one with "/" or "\", which would point
// out of the shaderpacks folder, nor LF or CR, which would add lines to the
// file. "Invalid shader pack name" otherwise; the empty name is allowed.
Status check_shader_pack_name(std::string_view name);

// What the list says, or sets: the pack (text or null), or shaders off with
// the pack left as it was.
void choose_shader_pack(OptionList& list, const std::optional<std::string>& pack);

}  // namespace quarn
