#pragma once
// What a mod jar says of itself, for the mods that Modrinth does not know:
// its name, version and icon, from the first metadata file it holds
// (fabric.mod.json, quilt.mod.json, META-INF/neoforge.mods.toml,
// META-INF/mods.toml).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct ModMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  // The icon's copy in the icon cache, as text.
  std::optional<std::string> local_icon;

  bool operator==(const ModMetadata&) const = default;
};

// The metadata of the jar at `jar`; empty when it is not a readable regular
// zip or holds no usable metadata. Only the first metadata file present is
// read, even when it is unusable. A PNG icon is copied to
// <data_dir>/cache/icons/{sha1}.png (replacing what is there); an icon that
// is missing, not a PNG, over the metadata entry cap or can't be written
// gives no local_icon. Never fails; blocks on the disk.
ModMetadata read_mod_metadata(const std::filesystem::path& jar, std::string_view sha1,
                              const std::filesystem::path& data_dir);

// The value of the first line "key = value" of a mods.toml, found by lines,
// not by a TOML reader: a line trimmed of white space that starts with `key`
// followed by white space and "=". A value that begins with a quote is the
// text up to its closing quote: a basic string ("…", """…""") with its
// escapes resolved, a literal one ('…', '''…''') as it is. Any other value
// is the rest of the line before a comment (" #"), trimmed. Tables play no
// part, and a string is not followed past the end of its line.
std::optional<std::string> toml_string_value(std::string_view text, std::string_view key);

// <data_dir>/cache/icons/{sha1}.png
std::filesystem::path mod_icon_file(const std::filesystem::path& data_dir, std::string_view sha1);

}  // namespace quarn
