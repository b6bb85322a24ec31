#include "minecraft/launch/moments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "minecraft/launch/memory_seam.hpp"
#include "minecraft/loaders/string_list_map.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

struct TableRow {
  std::string_view key, title, description;
};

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

std::optional<std::string> text_member(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::int64_t int_member(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end()) return 0;
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

std::mutex& sightings_lock() {
  static std::mutex m;
  return m;
}

std::string unicode_lower(std::string_view s) {
  // Server addresses are host names: ASCII in practice; other bytes stay.
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string sightings_scope(PlayContext& ctx) {
  const auto& id = ctx.session->instance.id;
  if (ctx.place.kind == PresencePlace::Kind::Server)
    return "server:" + unicode_lower(ctx.place.address);
  std::optional<std::string> world;
  if (const auto& cw = ctx.app.seams.memories->current_world)
    world = cw(ctx.session->game_dir, ctx.session->start_time);
  if (world) return fmt::format("world:{}/{}", id, *world);
  return "instance:" + id;
}

using SightingsMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

// nullopt: the file exists but is not a map of lists of texts.
std::optional<SightingsMap> read_sightings(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) return SightingsMap{};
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

bool note_sighting(PlayContext& ctx, const std::string& mob_id) {
  std::string scope = sightings_scope(ctx);
  std::lock_guard lock(sightings_lock());
  auto file = game_data_dir(ctx.app) / "memories" / "sightings.json";
  auto map = read_sightings(file);
  if (!map) return true;  // never overwrite history we could not read
  auto it = std::find_if(map->begin(), map->end(), [&](auto& e) { return e.first == scope; });
  if (it == map->end()) it = map->insert(map->end(), {scope, {}});
  if (std::find(it->second.begin(), it->second.end(), mob_id) != it->second.end()) return false;
  it->second.push_back(mob_id);
  (void)write_atomic(file, write_sightings(*map), Durability::Record);
  return true;
}

void handle_moment(PlayContext& ctx, std::string_view json_text) {
  auto parsed = json::parse_value(trim_unicode_ws(json_text));
  if (!parsed || !parsed->is_object()) return;
  const json::Value& m = *parsed;
  Settings settings = clone_settings(ctx.app);
  auto id = text_member(m, "id");
  if (!id) return;
  std::optional<Spot> spot;
  if (auto dim = text_member(m, "dimension"))
    spot = Spot{*dim,
                text_member(m, "biome"),
                text_member(m, "biomeName"),
                int_member(m, "x"),
                int_member(m, "y"),
                int_member(m, "z")};
  auto kind = text_member(m, "kind");
  if (!kind) return;
  const MemorySeam& hooks = *ctx.app.seams.memories;
  auto name = text_member(m, "name");

  if (*kind == "mob") {
    const TableRow* row = find_row(kMobs, *id);
    if (!row) return;
    MomentEvent e{"mob",
                  std::string(row->title),
                  std::string(row->description),
                  name.value_or(std::string(row->title)),
                  *id,
                  spot};
    if (!settings.memories || !hooks.record_memory) return;
    if (note_sighting(ctx, *id)) hooks.record_memory(ctx, std::move(e));
  } else if (*kind == "biome") {
    std::string display = name.value_or(*id);
    MomentEvent e{"biome", "", "", display, *id, spot};
    const TableRow* row = nullptr;
    if (std::string_view(*id).starts_with("minecraft:"))
      row = find_row(kBiomes, std::string_view(*id).substr(10));
    if (row) {
      e.title = row->title;
      e.description = row->description;
    } else if (settings.memories_every_advancement) {
      e.title = display;
      e.description = fmt::format("Your first time in {}.", display);
    } else {
      return;
    }
    if (!settings.memories || !hooks.record_memory) return;
    if (note_sighting(ctx, *id)) hooks.record_memory(ctx, std::move(e));
  } else if (*kind == "advancement") {
    auto frame_text = text_member(m, "frame");
    AdvancementFrame frame = frame_text == "goal"        ? AdvancementFrame::Goal
                             : frame_text == "challenge" ? AdvancementFrame::Challenge
                                                         : AdvancementFrame::Task;
    std::string key = *id;
    if (key.starts_with("minecraft:")) key.erase(0, 10);
    std::replace(key.begin(), key.end(), '/', '.');
    if (hooks.find_advancement)
      hooks.find_advancement(ctx, key, frame, text_member(m, "title").value_or(*id),
                             text_member(m, "description"), spot);
  }
}

namespace {

// The character just before a name decides whether the name stands alone:
// letters and digits of any script, and '_', run on into it.
bool is_name_char(std::string_view before) {
  char32_t c = last_char(before);
  return c == U'_' || is_unicode_alnum(c);
}

// "<Alex> …": what another player typed, which may read like an
// announcement.
bool is_player_chat(std::string_view chat) {
  if (!chat.starts_with('<')) return false;
  auto close = chat.find('>');
  return close != std::string_view::npos && close > 1 && chat.substr(close + 1).starts_with(' ');
}

struct Split {
  std::string name;
  std::string player;
};

std::optional<Split> match_shape(const ChatPattern& p, std::string_view c) {
  if (!c.starts_with(p.prefix)) return std::nullopt;
  std::string_view rest = c.substr(p.prefix.size());
  if (!rest.ends_with(p.suffix)) return std::nullopt;
  std::string_view m = rest.substr(0, rest.size() - p.suffix.size());
  if (p.separator.empty()) return std::nullopt;
  for (std::size_t i = m.find(p.separator); i != std::string_view::npos;
       i = m.find(p.separator, i + 1)) {
    std::string_view before = m.substr(0, i);
    std::string_view after = m.substr(i + p.separator.size());
    if (p.advancement_first) {
      if (i >= 2 && m.starts_with('[') && before.ends_with(']')) {
        std::string_view name = before.substr(1, before.size() - 2);
        std::string_view player = trim_unicode_ws(after);
        if (!name.empty() && !player.empty()) return Split{std::string(name), std::string(player)};
      }
    } else {
      if (after.size() >= 2 && after.starts_with('[') && m.ends_with(']')) {
        std::string_view name = after.substr(1, after.size() - 2);
        std::string_view player = trim_unicode_ws(before);
        if (!name.empty() && !player.empty()) return Split{std::string(name), std::string(player)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void handle_chat_advancement(PlayContext& ctx, std::string_view chat) {
  const AdvancementMatchers* matchers = ctx.matchers ? ctx.matchers->get() : nullptr;
  if (!matchers || is_player_chat(chat)) return;
  for (const auto& p : matchers->patterns) {
    auto split = match_shape(p, chat);
    if (!split) continue;
    const std::string& me = ctx.session->player_name;
    std::string_view player = split->player;
    if (!player.ends_with(me)) return;
    if (player.size() > me.size() && is_name_char(player.substr(0, player.size() - me.size())))
      return;
    std::optional<std::string> id, description;
    if (auto t = matchers->titles.find(split->name); t != matchers->titles.end()) {
      id = t->second;
      if (auto d = matchers->descriptions.find(*id); d != matchers->descriptions.end())
        description = d->second;
    }
    if (const auto& find = ctx.app.seams.memories->find_advancement)
      find(ctx, id, p.frame, split->name, description, std::nullopt);
    return;
  }
}

}  // namespace quarn
