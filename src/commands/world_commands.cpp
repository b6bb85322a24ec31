// Commands that show what the games left on disk: worlds, screenshots and
// the cover picture of each instance.

#include <algorithm>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/store.hpp"
#include "instances/worlds.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

Result<std::string> list_worlds(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto record = TRY(load_instance(folders(state), id));
  std::string out;
  write_world_entries(instance_worlds(folders(state), record), out);
  return out;
}

Result<std::string> recent_worlds(AppState& state, const Args& args) {
  auto limit = TRY(args.count("limit"));
  std::vector<WorldEntry> worlds;
  WorldIteration all(folders(state), scan_instances(folders(state)));
  while (auto w = all.next()) worlds.push_back(std::move(*w));
  sort_worlds_newest_first(worlds);
  if (worlds.size() > limit) worlds.resize(limit);
  std::string out;
  write_world_entries(worlds, out);
  return out;
}

Result<std::string> recent_screenshots(AppState& state, const Args& args) {
  auto limit = TRY(args.count("limit"));
  std::vector<ScreenshotCandidate> shots;
  for (const Instance& i : scan_instances(folders(state))) {
    auto found = png_entries(resolve_game_dir(folders(state), i) / "screenshots");
    std::move(found.begin(), found.end(), std::back_inserter(shots));
  }
  sort_screenshots_newest_first(shots);
  json::Writer w;
  w.begin_array();
  for (std::size_t k = 0; k < shots.size() && k < limit; ++k) w.value(path_text(shots[k].path));
  w.end_array();
  return w.take();
}

// The covers by instance id, in the order the instances were found.
Result<std::string> instance_covers(AppState& state, const Args&) {
  std::vector<std::pair<std::string, InstanceCover>> covers;
  for (const Instance& i : scan_instances(folders(state))) {
    std::optional<InstanceCover> cover;
    if (auto shot = find_newest_png(resolve_game_dir(folders(state), i) / "screenshots")) {
      cover = InstanceCover{"screenshot", path_text(shot->path)};
    } else {
      for (const WorldEntry& w : instance_worlds(folders(state), i)) {
        if (!w.icon) continue;
        cover = InstanceCover{"world", *w.icon};
        break;
      }
    }
    if (!cover) continue;
    auto same =
        std::find_if(covers.begin(), covers.end(), [&](const auto& c) { return c.first == i.id; });
    if (same != covers.end())
      same->second = std::move(*cover);
    else
      covers.emplace_back(i.id, std::move(*cover));
  }
  json::Writer w;
  w.begin_object();
  for (const auto& [id, cover] : covers) {
    w.key(id);
    write_node(w, cover);
  }
  w.end_object();
  return w.take();
}

}  // namespace

void add_world_commands(CommandTable& table) {
  const auto limit = arg<std::uint64_t>("limit");
  table.add("list_worlds", Runs::Sync, list_worlds,
            {returns<std::vector<WorldEntry>>(), {arg<std::string>("id")}});
  table.add("recent_worlds", Runs::Sync, recent_worlds,
            {returns<std::vector<WorldEntry>>(), {limit}});
  table.add("recent_screenshots", Runs::Sync, recent_screenshots,
            {returns<std::vector<std::string>>(), {limit}});
  table.add("instance_covers", Runs::Sync, instance_covers,
            {returns<std::map<std::string, InstanceCover>>()});
}

}  // namespace quarn
