#pragma once
// What the game-options page and the resource-pack commands do with the
// pairs of options.txt.

#include <string>
#include <string_view>
#include <vector>

#include "packs/options_file.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

class RunningGames;

// "Close the game first — Minecraft overwrites options.txt when it exits."
// while the instance's game runs: the game writes the file as it exits and
// would undo the change. Takes the registry's lock for the lookup alone.
Status ensure_not_running(const RunningGames& games, const std::string& instance_id);

// Sets every member of `values` in the list, in the map's order. A key with
// LF or ":" or a value with LF is "Invalid option {key}", and the list is
// then left part way: the caller writes nothing. Where the first pair of a
// key holds exactly "0" or "1", "true" is stored as "1" and "false" as "0",
// as the game keeps such switches.
Status apply_game_options(OptionList& list, const json::TextMap& values);

// The pairs by key; of a key given twice the last pair wins, as it does in
// the game.
json::TextMap game_options(const OptionList& list);

// The value of the first pair with `key` as a JSON array of texts (white
// space around it allowed); anything else, or no such pair, is empty.
std::vector<std::string> read_pack_list_option(const OptionList& list, std::string_view key);
// The compact JSON array text the game writes for such a list.
std::string pack_list_text(const std::vector<std::string>& entries);

}  // namespace quarn
