#pragma once
// Which advancements become memories: the notable ones of a fixed table,
// every challenge, and every other one only when the player asked for all.

#include <optional>
#include <string>

#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

// Called by the output pump for each advancement it recognises. With the
// settings read now: nothing at all while memories are off; otherwise the
// advancement's id (else its displayed title) joins the run's
// seen_advancements, and only the first time does it go on to record_memory
// of the memories seam, as a notable row's category, title and description,
// as a "challenge", or, with memoriesEveryAdvancement on, as an
// "advancement". The displayed title stays in the memory's `advancement`.
// Runs on the pump's thread.
void find_advancement(PlayContext& ctx, std::optional<std::string> id, AdvancementFrame frame,
                      std::string title, std::optional<std::string> description,
                      std::optional<Spot> spot);

}  // namespace quarn
