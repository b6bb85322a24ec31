/*
 * Decides whether a recognised advancement becomes a memory and under which wording.
 * find_advancement checks the settings, then the run's set of seen advancements, then looks for a
 * row in the notable table, and only after that considers the frame and the every-advancement
 * setting. What passes is packed into a MomentEvent and handed to record_memory.
 */
#include "memories/advancement_memories.hpp"

#include <array>
#include <string_view>

#include "minecraft/launch/game_host.hpp"
#include "state/settings_store.hpp"

namespace quarn {

namespace {

// The views point at string literals, so rows and pointers to them stay valid for the whole run.
struct NotableAdvancement {
  std::string_view id, category, title, description;
};

// Ids use dots and carry no namespace, as in "story.mine_diamond". They are compared exactly, so
// another spelling of the same advancement would not match.
constexpr std::array<NotableAdvancement, 24> kNotable = {{
    {"story.mine_diamond", "treasure", "First diamonds", "You found your first diamonds."},
    {"story.shiny_gear", "treasure", "Diamond armor",
     "You suited up in diamond armor for the first time."},
    {"nether.obtain_ancient_debris", "treasure", "Ancient debris",
     "You dug up your first ancient debris."},
    {"nether.netherite_armor", "treasure", "Full netherite",
     "You're wearing a full set of netherite armor."},
    {"story.enter_the_nether", "nether", "Into the Nether", "Your first steps in the Nether."},
    {"nether.find_fortress", "nether", "A Nether fortress",
     "You found your way into a Nether fortress."},
    {"nether.find_bastion", "nether", "A bastion", "You stepped into a bastion remnant."},
    {"story.follow_ender_eye", "end", "The stronghold",
     "You followed an Eye of Ender to a stronghold."},
    {"story.enter_the_end", "end", "Into the End", "You jumped through the End portal."},
    {"end.find_end_city", "end", "An End city", "You reached an End city."},
    {"end.elytra", "end", "Wings", "You found a pair of elytra."},
    {"end.dragon_egg", "end", "The dragon egg", "You took the dragon egg."},
    {"end.kill_dragon", "boss", "The Ender Dragon falls",
     "You defeated the Ender Dragon and freed the End."},
    {"end.respawn_dragon", "boss", "The dragon returns", "You brought the Ender Dragon back."},
    {"nether.summon_wither", "boss", "The Wither", "You summoned the Wither."},
    {"adventure.sleep_in_bed", "milestone", "First night's sleep",
     "You slept through your first night."},
    {"nether.create_beacon", "milestone", "First beacon", "You built and lit a beacon."},
    {"nether.create_full_beacon", "milestone", "Full-power beacon",
     "Your beacon runs at full power."},
    {"husbandry.tame_an_animal", "adventure", "A new friend", "You tamed your first animal."},
    {"adventure.trade", "adventure", "First trade", "You traded with a villager."},
    {"story.cure_zombie_villager", "adventure", "Zombie doctor", "You cured a zombie villager."},
    {"adventure.hero_of_the_village", "adventure", "Hero of the Village",
     "You defended a village from a raid."},
    {"adventure.totem_of_undying", "adventure", "Cheated death",
     "A totem of undying saved your life."},
    {"adventure.minecraft_trials_edition", "adventure", "Trial chambers",
     "You stepped into the trial chambers."},
}};

// Without an id there is no row: an advancement known only by its displayed title can't be
// notable, even if the table lists it.
const NotableAdvancement* notable_row(const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& row : kNotable)
    if (row.id == *id) return &row;
  return nullptr;
}

}  // namespace

// The key for "seen" is the id, or the title when there is no id. The same advancement reported
// once with its id and once without therefore counts as two.
void find_advancement(PlayContext& ctx, std::optional<std::string> id, AdvancementFrame frame,
                      std::string title, std::optional<std::string> description,
                      std::optional<Spot> spot) {
  // Copied afresh on each call, so a changed setting applies from the next advancement on.
  const Settings settings = clone_settings(*ctx.host);
  // Off means not even remembered: switched on later in the same run, the
  // same advancement still counts.
  if (!settings.memories) return;
  // Counted as handled even when it makes no memory below.
  if (!ctx.seen_advancements.insert(id.value_or(title)).second) return;

  MomentEvent event;
  // The table goes before the frame: a listed advancement keeps its row's category even when its
  // frame is Challenge, and the row's wording replaces the game's own title and description.
  if (const NotableAdvancement* row = notable_row(id)) {
    event.category = row->category;
    event.title = row->title;
    event.description = row->description;
  } else if (frame == AdvancementFrame::Challenge || settings.memories_every_advancement) {
    // A Challenge frame gives "challenge" whatever the setting. A Task or Goal frame gets here
    // only with memories_every_advancement on and gives "advancement".
    event.category = frame == AdvancementFrame::Challenge ? "challenge" : "advancement";
    // Copied, not moved, because the title is needed again below.
    event.title = title;
    event.description = description.value_or("");
  } else {
    // The advancement is already in the seen set, so turning on memories_every_advancement later
    // in the run does not bring it back.
    return;
  }
  // The displayed title is kept for every kind of memory, so a notable row's own wording does not
  // lose it. Moving is fine from here on, as the parameters are not read again.
  event.advancement = std::move(title);
  event.advancement_id = std::move(id);
  event.spot = std::move(spot);
  ctx.host->memories->record_memory(ctx, std::move(event));
}

}  // namespace quarn
