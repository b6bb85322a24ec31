/*
 * Decides which moments become memories and passes them to the memories hooks. A mob or biome line
 * is looked up in a fixed table, checked against the settings and then against sightings.json,
 * where a repeat in the same world, server or instance is dropped. Advancements, from moment lines
 * or chat, skip tables and sightings and go to find_advancement. The place in the play context
 * must be current when a moment is handled, because it picks the scope of the sighting.
 */
#include "minecraft/launch/moments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/memory_seam.hpp"
#include "minecraft/launch/moment_lines.hpp"
#include "minecraft/loaders/string_list_map.hpp"
#include "platform/fs.hpp"
#include "platform/place_file.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

struct TableRow {
  std::string_view key, title, description;
};

// Matched on the whole id, variant included: "minecraft:sheep/pink" is listed, so a plain
// "minecraft:sheep" finds nothing. The array's count has to change with its rows; one too high
// would leave a row with an empty key.
constexpr std::array<TableRow, 14> kMobs = {{
    {"minecraft:warden", "The Warden", "You came face to face with the Warden."},
    {"minecraft:elder_guardian", "An elder guardian", "You spotted an elder guardian."},
    {"minecraft:piglin_brute", "A piglin brute", "You ran into a piglin brute."},
    {"minecraft:evoker", "An evoker", "You met an evoker."},
    {"minecraft:illusioner", "An illusioner", "You saw an illusioner, one of the rarest mobs."},
    {"minecraft:ravager", "A ravager", "A ravager charged into view."},
    {"minecraft:allay", "An allay", "You found an allay."},
    {"minecraft:sniffer", "A sniffer", "You met a sniffer."},
    {"minecraft:creaking", "A creaking", "You saw a creaking."},
    {"minecraft:skeleton_horse", "A skeleton horse", "You saw a skeleton horse."},
    {"minecraft:axolotl/blue", "A blue axolotl", "You found a blue axolotl, about one in 1,200."},
    {"minecraft:sheep/pink", "A pink sheep", "You spotted a pink sheep."},
    {"minecraft:panda/brown", "A brown panda", "You found a brown panda."},
    {"minecraft:mooshroom/brown", "A brown mooshroom", "You found a brown mooshroom."},
}};

// Keys stand without "minecraft:", unlike those of kMobs; handle_moment strips it before the
// search.
constexpr std::array<TableRow, 17> kBiomes = {{
    {"mushroom_fields", "Mushroom island", "You set foot on a mushroom island."},
    {"cherry_grove", "Cherry grove", "You walked into a cherry grove."},
    {"ice_spikes", "Ice spikes", "You found the ice spikes."},
    {"badlands", "The badlands", "You reached the badlands."},
    {"eroded_badlands", "Eroded badlands", "You found the eroded badlands."},
    {"bamboo_jungle", "Bamboo jungle", "You pushed into a bamboo jungle."},
    {"mangrove_swamp", "Mangrove swamp", "You waded into a mangrove swamp."},
    {"deep_dark", "The Deep Dark", "You went down into the Deep Dark."},
    {"lush_caves", "Lush caves", "You found lush caves."},
    {"pale_garden", "Pale garden", "You wandered into a pale garden."},
    {"jagged_peaks", "Jagged peaks", "You climbed the jagged peaks."},
    {"flower_forest", "Flower forest", "You found a flower forest."},
    {"warm_ocean", "Warm ocean", "You found a warm ocean."},
    {"crimson_forest", "Crimson forest", "You found a crimson forest."},
    {"warped_forest", "Warped forest", "You found a warped forest."},
    {"soul_sand_valley", "Soul sand valley", "You crossed a soul sand valley."},
    {"basalt_deltas", "Basalt deltas", "You found the basalt deltas."},
}};

const TableRow* find_row(std::span<const TableRow> table, std::string_view key) {
  for (const auto& row : table)
    if (row.key == key) return &row;
  return nullptr;
}

// One mutex for the whole process, since the pumps of several games may reach the same file at
// once.
std::mutex& sightings_lock() {
  static std::mutex m;
  return m;
}

// Builds the key a sighting is kept under. A server's key leaves out the instance, so instances
// that join one server share its history; a world's key includes the instance id, so equal world
// names in two instances stay apart. With no world named, the whole instance is the scope.
std::string sightings_scope(PlayContext& ctx) {
  const auto& id = ctx.session->instance.id;
  // Server addresses are host names: ASCII in practice; other bytes stay.
  if (ctx.place.kind == PresencePlace::Kind::Server)
    return "server:" + ascii_lower(ctx.place.address);
  const std::optional<std::string> world =
      ctx.host->memories->current_world(ctx.session->game_dir, ctx.session->start_time);
  if (world) return fmt::format("world:{}/{}", id, *world);
  return "instance:" + id;
}

using SightingsMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

// nullopt: the file exists but is not a map of lists of texts.
std::optional<SightingsMap> read_sightings(const std::filesystem::path& file) {
  // Only a clear answer that nothing is there counts as an empty history; if the check itself
  // fails, the read below decides.
  if (auto there = anything_at(file, Links::Follow); there && !*there) return SightingsMap{};
  auto read = read_string_list_map(file);
  if (!read) return std::nullopt;
  return SightingsMap(std::make_move_iterator(read->begin()), std::make_move_iterator(read->end()));
}

std::string write_sightings(const SightingsMap& map) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  for (const auto& [scope, ids] : map) {
    w.key(scope).begin_array();
    for (const auto& id : ids) w.value(id);
    w.end_array();
  }
  w.end_object();
  return w.take();
}

}  // namespace

// Mobs and biomes go into the same list. The first "minecraft:warden" in a new scope adds the
// scope with that one id and gives true; the next finds it and gives false without writing. The
// outcome of the write doesn't change the answer.
bool note_sighting(PlayContext& ctx, const std::string& mob_id) {
  // Worked out before the lock is taken, so the current_world hook doesn't run under it.
  std::string scope = sightings_scope(ctx);
  std::lock_guard lock(sightings_lock());
  auto file = game_data_dir(*ctx.host) / "memories" / "sightings.json";
  auto map = read_sightings(file);
  if (!map) return true;  // never overwrite history we could not read
  auto it = std::find_if(map->begin(), map->end(), [&](auto& e) { return e.first == scope; });
  // The insert may move the whole vector, so the iterator it returns replaces the old one.
  if (it == map->end()) it = map->insert(map->end(), {scope, {}});
  if (std::find(it->second.begin(), it->second.end(), mob_id) != it->second.end()) return false;
  it->second.push_back(mob_id);
  (void)write_atomic(file, write_sightings(*map), Durability::Record);
  return true;
}

void handle_moment(PlayContext& ctx, std::string_view json_text) {
  auto line = read_moment_line(json_text);
  if (!line) return;
  // Copied afresh for each moment, so a setting changed during play counts from the next one.
  Settings settings = clone_settings(*ctx.host);
  const std::string& id = line->id;
  const MemorySeam& hooks = *ctx.host->memories;

  if (line->kind == "mob") {
    const TableRow* row = find_row(kMobs, id);
    if (!row) return;
    MomentEvent e{"mob",
                  std::string(row->title),
                  std::string(row->description),
                  line->name.value_or(std::string(row->title)),
                  id,
                  line->spot};
    // Stands before note_sighting: a mob met while memories are off isn't marked as seen, so it
    // can still become a memory later.
    if (!settings.memories) return;
    if (note_sighting(ctx, id)) hooks.record_memory(ctx, std::move(e));
  } else if (line->kind == "biome") {
    std::string display = line->name.value_or(id);
    MomentEvent e{"biome", "", "", display, id, line->spot};
    const TableRow* row = nullptr;
    // Dropping the 10 bytes of "minecraft:" turns "minecraft:deep_dark" into the table key
    // "deep_dark"; a biome of another namespace gets no row, even with the same path.
    if (std::string_view(id).starts_with("minecraft:"))
      row = find_row(kBiomes, std::string_view(id).substr(10));
    if (row) {
      e.title = row->title;
      e.description = row->description;
    } else if (settings.memories_every_advancement) {
      e.title = display;
      e.description = fmt::format("Your first time in {}.", display);
    } else {
      return;
    }
    if (!settings.memories) return;
    if (note_sighting(ctx, id)) hooks.record_memory(ctx, std::move(e));
  } else if (line->kind == "advancement") {
    hooks.find_advancement(ctx, advancement_key(id), line->frame, line->title.value_or(id),
                           line->description, line->spot);
  }
}

void handle_chat_advancement(PlayContext& ctx, std::string_view chat) {
  // Null both without a slot and while the slot isn't filled yet; messages that arrive before then
  // are dropped, not kept for later.
  const AdvancementMatchers* matchers = ctx.matchers ? ctx.matchers->get() : nullptr;
  if (!matchers) return;
  auto found = match_chat_advancement(*matchers, ctx.session->player_name, chat);
  if (!found) return;
  ctx.host->memories->find_advancement(ctx, std::move(found->id), found->frame,
                                       std::move(found->name), std::move(found->description),
                                       std::nullopt);
}

}  // namespace quarn
