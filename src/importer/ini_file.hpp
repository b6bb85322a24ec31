#pragma once
// The INI files of the MultiMC family (instance.cfg, prismlauncher.cfg and
// their kin): the keys of their section "General".

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

using IniMap = std::map<std::string, std::string>;

struct IniFile {
  IniMap general;
  // Whether any line is a section header: Prism Launcher's files, written by
  // Qt's QSettings under [General], are; MultiMC's and older PolyMC's own
  // INI files have none.
  bool sectioned = false;
};

// The keys and values of the section "General" (and of the lines before any
// section header): each line trimmed of Unicode white space, "key=value"
// split at the first "=", both sides trimmed, a later key replacing an
// earlier one. Values are unescaped as their writer escaped them: in a file
// with sections as QSettings writes (quoted parts, \" \\ \n and the other C
// escapes, \xHHHH, "@@" for a leading "@"); in one without, a value wholly in
// double quotes loses them and reads each backslash escape as its character
// (\n a line feed, \t a tab), and any other value reads \\, \#, \n and \t.
// Empty when the file can't be read or isn't UTF-8. Never fails; blocks on
// the disk.
IniFile read_ini_file(const std::filesystem::path& file);
IniMap read_ini_general(const std::filesystem::path& file);
// The same rules over a text already read.
IniFile parse_ini_file(std::string_view text);
IniMap parse_ini_general(std::string_view text);

// A decimal value as the MultiMC family writes numbers: ASCII digits after
// at most one "+" (for the signed kind also "-"), within the type.
std::optional<std::uint64_t> ini_u64(std::string_view value);
std::optional<std::int64_t> ini_i64(std::string_view value);
std::optional<std::uint32_t> ini_u32(std::string_view value);

}  // namespace quarn
