#pragma once
// The two kinds of game output the memories are made from, read into plain
// values: the companion mod's moment lines and advancement messages in chat.
// Neither looks at anything but its text and the tables given.

#include <optional>
#include <string>
#include <string_view>

#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

// What follows "Quarn moment: ": a JSON object with the texts `id` and
// `kind` (else nothing); `name`, `title`, `description` and `frame` when they
// are texts; a spot when `dimension` is a text, its x, y and z integers (0
// for anything else, a whole number beyond 64 bits included).
struct MomentLine {
  std::string id;
  std::string kind;
  std::optional<std::string> name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  AdvancementFrame frame = AdvancementFrame::Task;  // "goal", "challenge", else a task
  std::optional<Spot> spot;
};
std::optional<MomentLine> read_moment_line(std::string_view json_text);

// An advancement id as the language file keys it: without "minecraft:",
// "/" as ".".
std::string advancement_key(std::string_view id);

// An advancement the game announced in chat for `player_name`.
struct ChatAdvancement {
  std::optional<std::string> id;  // when the title is one of the table's
  AdvancementFrame frame = AdvancementFrame::Task;
  std::string name;  // the title as the message gives it
  std::optional<std::string> description;
};
// `chat`: the text after "[CHAT] ", trailing white space removed. The first
// pattern whose shape the message has decides; nothing for another player's
// chat ("<Alex> ..."), another player's advancement or no pattern.
std::optional<ChatAdvancement> match_chat_advancement(const AdvancementMatchers& matchers,
                                                      std::string_view player_name,
                                                      std::string_view chat);

}  // namespace quarn
