// Commands that show what the games left on disk: worlds, screenshots and
// the cover picture of each instance.

#include <algorithm>

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/store.hpp"
#include "instances/worlds.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// Loads the record first because instance_worlds takes the loaded instance, not its id; TRY
// returns a failed load to the caller before any world is looked for.
Result<std::vector<WorldEntry>> list_worlds(AppState& state, const IdArgs& args) {
  auto record = TRY(load_instance(folders(state), args.id));
  return instance_worlds(folders(state), record);
}

// Gathers the worlds of all scanned instances before sorting, since the newest ones may lie in any
// instance. Cutting per instance or before the sort could drop a world that belongs in the answer.
Result<std::vector<WorldEntry>> recent_worlds(AppState& state, const LimitArgs& args) {
  std::vector<WorldEntry> worlds;
  WorldIteration all(folders(state), scan_instances(folders(state)));
  while (auto w = all.next()) worlds.push_back(std::move(*w));
  sort_worlds_newest_first(worlds);
  // Only ever shrinks: resizing 3 worlds to a limit of 10 would add 7 empty entries.
  if (worlds.size() > args.limit) worlds.resize(args.limit);
  return worlds;
}

Result<std::vector<std::string>> recent_screenshots(AppState& state, const LimitArgs& args) {
  std::vector<ScreenshotCandidate> shots;
  for (const Instance& i : scan_instances(folders(state))) {
    auto found = png_entries(resolve_game_dir(folders(state), i) / "screenshots");
    std::move(found.begin(), found.end(), std::back_inserter(shots));
  }
  sort_screenshots_newest_first(shots);
  std::vector<std::string> paths;
  // The limit is applied after the sort, and path text is made only for the shots that are kept. A
  // limit of 0 gives an empty list.
  for (std::size_t k = 0; k < shots.size() && k < args.limit; ++k)
    paths.push_back(path_text(shots[k].path));
  return paths;
}

// The covers by instance id, in the order the instances were found.
struct InstanceCovers {
  std::vector<std::pair<std::string, InstanceCover>> by_id;
};

void write_node(json::Writer& w, const InstanceCovers& covers) {
  w.begin_object();
  for (const auto& [id, cover] : covers.by_id) {
    w.key(id);
    write_node(w, cover);
  }
  w.end_object();
}

// Described as a map from id to cover because write_node writes one object keyed by id, not a list
// of pairs.
std::string ts_node(json::TsSink& ts, std::type_identity<InstanceCovers>) {
  return json::ts_type<std::map<std::string, InstanceCover>>(ts);
}

// Picks the newest screenshot, else the icon of a world. An instance with neither is left out, so
// a reader must expect missing ids.
Result<InstanceCovers> instance_covers(AppState& state, const NoArgs&) {
  InstanceCovers covers;
  for (const Instance& i : scan_instances(folders(state))) {
    std::optional<InstanceCover> cover;
    if (auto shot = find_newest_png(resolve_game_dir(folders(state), i) / "screenshots")) {
      cover = InstanceCover{"screenshot", path_text(shot->path)};
    } else {
      // Takes the first world with an icon, in the order instance_worlds gives them; nothing is
      // sorted here.
      for (const WorldEntry& w : instance_worlds(folders(state), i)) {
        if (!w.icon) continue;
        cover = InstanceCover{"world", *w.icon};
        break;
      }
    }
    if (!cover) continue;
    // Keeps ids unique, since each becomes a key of one JSON object. A later instance with the
    // same id replaces the cover but keeps the earlier place: ids a, b, a give a with its second
    // cover, then b.
    auto same = std::find_if(covers.by_id.begin(), covers.by_id.end(),
                             [&](const auto& c) { return c.first == i.id; });
    if (same != covers.by_id.end())
      same->second = std::move(*cover);
    else
      covers.by_id.emplace_back(i.id, std::move(*cover));
  }
  return covers;
}

}  // namespace

void add_world_commands(CommandTable& table) {
  table.add("list_worlds", Runs::Sync, list_worlds);
  table.add("recent_worlds", Runs::Sync, recent_worlds);
  table.add("recent_screenshots", Runs::Sync, recent_screenshots);
  table.add("instance_covers", Runs::Sync, instance_covers);
}

}  // namespace quarn
