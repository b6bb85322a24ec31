/*
 * Works on option pairs already in memory, apart from the running-game check, which a command
 * makes before it changes the file. Edits and lookups go through the list's first pair for a key,
 * while the map view lets the last one win. Pack lists travel as JSON text inside a single option
 * value.
 */
#include "packs/game_options.hpp"

#include "state/running_games.hpp"

namespace quarn {

Status ensure_not_running(const RunningGames& games, const std::string& instance_id) {
  if (games.is_running(instance_id))
    return std::unexpected(
        Error::msg("Close the game first \u2014 Minecraft overwrites options.txt when it exits."));
  return {};
}

// The game reads a carriage return alone as the end of a line too, so a
// value holding one would become a second option; a NUL ends its text.
constexpr std::string_view kLineBreaking{"\n\r\0", 3};

Status apply_game_options(OptionList& list, const json::TextMap& values) {
  for (const auto& [key, value] : values) {
    // A ":" in the key would move the split at the next read: key "a:b" with value "c" would come
    // back as "a" and "b:c".
    if (key.find_first_of(kLineBreaking) != std::string::npos ||
        key.find(':') != std::string::npos ||
        value.find_first_of(kLineBreaking) != std::string::npos)
      return std::unexpected(Error::msg("Invalid option " + key));
    std::string_view stored = value;
    // The form already stored decides: over "1", "false" is stored as "0"; over "true" or a
    // missing key it stays "false".
    if (const std::string* old = find_option(list, key); old && (*old == "0" || *old == "1")) {
      if (value == "true") stored = "1";
      if (value == "false") stored = "0";
    }
    set_option(list, key, stored);
  }
  return {};
}

json::TextMap game_options(const OptionList& list) {
  json::TextMap map;
  for (const OptionPair& p : list) map[p.key] = p.value;
  return map;
}

std::vector<std::string> read_pack_list_option(const OptionList& list, std::string_view key) {
  const std::string* value = find_option(list, key);
  if (!value) return {};
  auto node = json::parse_document(*value);
  if (!node) return {};
  auto entries = json::read_string_list(*node, json::Road::Text);
  // Requires the array type as well as a successful read, so no other JSON value passes as a list.
  if (!entries || node->type != json::Node::Type::Array) return {};
  return std::move(*entries);
}

std::string pack_list_text(const std::vector<std::string>& entries) {
  json::Writer w;
  w.begin_array();
  for (const std::string& e : entries) w.value(e);
  w.end_array();
  return w.take();
}

}  // namespace quarn
