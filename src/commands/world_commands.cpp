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

Result<std::string> instance_covers(AppState& state, const Args&) {
  struct Cover {
    std::string id;
    const char* kind;
    std::string path;
  };
  std::vector<Cover> covers;
  for (const Instance& i : scan_instances(folders(state))) {
    std::optional<Cover> cover;
    if (auto shot = find_newest_png(resolve_game_dir(folders(state), i) / "screenshots")) {
      cover = Cover{i.id, "screenshot", path_text(shot->path)};
    } else {
      for (const WorldEntry& w : instance_worlds(folders(state), i)) {
        if (!w.icon) continue;
        cover = Cover{i.id, "world", *w.icon};
        break;
      }
    }
    if (!cover) continue;
    auto same =
        std::find_if(covers.begin(), covers.end(), [&](const Cover& c) { return c.id == i.id; });
    if (same != covers.end())
      *same = std::move(*cover);
    else
      covers.push_back(std::move(*cover));
  }
  json::Writer w;
  w.begin_object();
  for (const Cover& c : covers) {
    w.key(c.id).begin_object();
    w.member("kind", c.kind);
    w.member("path", c.path);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

}  // namespace

void add_world_commands(CommandTable& table) {
  table.add("list_worlds", Runs::Sync, list_worlds);
  table.add("recent_worlds", Runs::Sync, recent_worlds);
  table.add("recent_screenshots", Runs::Sync, recent_screenshots);
  table.add("instance_covers", Runs::Sync, instance_covers);
}

}  // namespace quarn
