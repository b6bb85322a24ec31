#pragma once
// The game's own line files: options.txt ("key:value" lines) and files of
// the same shape with another separator (iris.properties, "key=value").
// They belong to the game and its mods, so every line Quarn does not change
// is written back as it was read, in its place.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct OptionPair {
  std::string key;
  std::string value;
  bool operator==(const OptionPair&) const = default;
};

// In file order. A key given twice stays two pairs; keys compare exactly.
using OptionList = std::vector<OptionPair>;

// Lines end at LF, a CR just before it dropped; a line of nothing but white
// space is skipped; the key is what comes before the first `separator` and
// the value the rest, neither trimmed; a line without it is (line, "").
OptionList parse_option_lines(std::string_view text, char separator);
// Key, separator, value and LF for every pair, nothing else.
std::string option_lines_text(const OptionList& list, char separator);

// Replaces the value of the first pair with `key`, else appends the pair;
// later pairs with that key are left as they are.
void set_option(OptionList& list, std::string_view key, std::string_view value);
// The value of the first pair with `key`, or null.
const std::string* find_option(const OptionList& list, std::string_view key);

// The file's pairs. Never fails: a missing or unreadable file, or one that
// is not UTF-8, reads as empty.
OptionList read_line_file(const std::filesystem::path& path, char separator);
// The same for a command that will write the file back: only a file that
// is missing reads as empty. One that is there but can't be read as UTF-8
// text is refused with "{file name} isn't plain text Quarn can read, so it
// was left as it is.", since writing the edited lines over it would wipe
// everything else the player kept in it.
Result<OptionList> read_line_file_to_change(const std::filesystem::path& path, char separator);
// Replaces the file through write_atomic with the record durability: a
// player's game settings are lost with it. Io as write_atomic fails.
Status write_line_file(const std::filesystem::path& path, const OptionList& list, char separator);

// <game folder>/options.txt
std::filesystem::path options_file(const std::filesystem::path& game_dir);
OptionList read_options_file(const std::filesystem::path& path);
Status write_options_file(const std::filesystem::path& path, const OptionList& list);

}  // namespace quarn
