#pragma once
// What the pump makes of the companion mod's moment lines and of advancement
// messages in chat: memories, through the memories subsystem's hooks.

#include <string_view>

#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

// `json_text`: what follows the moment marker.
void handle_moment(PlayContext& ctx, std::string_view json_text);
// `chat`: the text after "[CHAT] ", trailing whitespace removed.
void handle_chat_advancement(PlayContext& ctx, std::string_view chat);

// The sightings check of one mob or biome: true when it is new in its scope
// (and now recorded there). A sightings file that exists but cannot be read
// is left alone, and the sighting counts as new.
bool note_sighting(PlayContext& ctx, const std::string& mob_id);

}  // namespace quarn
