#pragma once
// The game's own language files, read for what its chat announces: the
// English file from the client jar, any other language through the asset
// index and its hashed objects.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarn {

using LanguageMap = std::unordered_map<std::string, std::string>;

// `json`: the file is a JSON object of texts; else the .lang form of
// "key=value" lines. A file that does not parse gives an empty map.
LanguageMap parse_language_file(std::string_view text, bool json);

// None when the file can't be found or read, or is not UTF-8. "en_us" comes
// from the client jar alone; any other language from the object the index
// `asset_index` names under `assets`.
std::optional<LanguageMap> load_language_file(const std::filesystem::path& client_jar,
                                              const std::filesystem::path& assets,
                                              std::string_view asset_index,
                                              std::string_view language);

// The language an options.txt chooses: its first "lang:" line, lower case;
// "en_us" when there is none or it is not made of ASCII letters, digits and
// '_'.
std::string options_language(std::string_view options_text);

}  // namespace quarn
