/*
 * Reads worlds and pictures straight from an instance's folders and turns them into records for
 * the interface. instance_worlds takes a folder under "saves" for a world when it holds a
 * level.dat, and WorldIteration calls it for one instance at a time as its caller asks for more.
 * Pictures are picked by file name alone and compared by modification time. One field table per
 * record feeds both the JSON writer and the TypeScript type, so the two can't drift apart.
 */
#include "instances/worlds.hpp"

#include <algorithm>

#include "instances/store.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::vector<WorldEntry> instance_worlds(const Folders& folders, const Instance& instance) {
  std::vector<WorldEntry> out;
  const fs::path saves = resolve_game_dir(folders, instance) / "saves";
  // A world may be a link to a folder kept elsewhere.
  auto listing = list_dir(saves, Links::Follow);
  // An instance that has no saves folder yet ends here with no worlds.
  if (!listing) return out;
  for (const DirEntry& entry : listing->entries) {
    const fs::path world = saves / entry.name;
    auto level = file_info(world / "level.dat");
    if (!level) continue;
    WorldEntry e;
    e.instance_id = instance.id;
    e.instance_name = instance.name;
    e.folder = path_text(world.filename());
    e.last_played = level->modified_ms();
    if (file_info(world / "icon.png")) e.icon = path_text(world / "icon.png");
    e.path = path_text(world);
    out.push_back(std::move(e));
  }
  sort_worlds_newest_first(out);
  return out;
}

WorldIteration::WorldIteration(const Folders& folders, std::vector<Instance> instances)
    : folders_(folders), instances_(std::move(instances)) {}

std::optional<WorldEntry> WorldIteration::next() {
  // A loop rather than one test, because an instance may have no worlds. With lists of 0, 0 and 2
  // worlds the first call reads all three and returns the first world of the third.
  while (next_world_ >= current_.size()) {
    if (next_instance_ >= instances_.size()) return std::nullopt;
    current_ = instance_worlds(folders_, instances_[next_instance_++]);
    next_world_ = 0;
  }
  // Moving out is fine: next_world_ only grows until current_ is replaced, so the emptied entry
  // isn't returned again.
  return std::move(current_[next_world_++]);
}

bool has_png_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A leading dot makes a hidden name, not an extension: ".png" is refused, "a.PNG" accepted.
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_iequals(name.substr(dot + 1), "png");
}

std::vector<ScreenshotCandidate> png_entries(const fs::path& folder) {
  std::vector<ScreenshotCandidate> out;
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return out;
  for (const DirEntry& entry : listing->entries) {
    if (!has_png_extension(entry.name)) continue;
    // The entry's own time, as the listing reports it: a link is not
    // followed.
    out.push_back({entry.info.modified_ns, folder / entry.name});
  }
  return out;
}

std::optional<ScreenshotCandidate> find_newest_png(const fs::path& folder) {
  std::optional<ScreenshotCandidate> best;
  // c is a reference into the temporary vector, which lives until the loop ends, so it can be
  // moved from.
  for (auto& c : png_entries(folder))
    if (!best || c.time >= best->time) best = std::move(c);
  return best;
}

void sort_worlds_newest_first(std::vector<WorldEntry>& worlds) {
  std::stable_sort(worlds.begin(), worlds.end(), [](const WorldEntry& a, const WorldEntry& b) {
    return a.last_played > b.last_played;
  });
}

// Equal times keep their listing order, so the first shot here can differ from find_newest_png's
// choice, which is the last listed.
void sort_screenshots_newest_first(std::vector<ScreenshotCandidate>& shots) {
  std::stable_sort(
      shots.begin(), shots.end(),
      [](const ScreenshotCandidate& a, const ScreenshotCandidate& b) { return a.time > b.time; });
}

namespace {

const std::vector<json::Field<WorldEntry>>& world_entry_fields() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<json::Field<WorldEntry>> fields{
      json::field("instanceId", &WorldEntry::instance_id),
      json::field("instanceName", &WorldEntry::instance_name),
      json::field("folder", &WorldEntry::folder),
      json::field("lastPlayed", &WorldEntry::last_played),
      json::field("icon", &WorldEntry::icon),
      json::field("path", &WorldEntry::path),
  };
  return fields;
}

const std::vector<json::Field<InstanceCover>>& cover_fields() {
  // The member is a plain string in C++; the two literals narrow it only in the TypeScript type.
  static const std::vector<json::Field<InstanceCover>> fields{
      json::typed(json::field("kind", &InstanceCover::kind),
                  json::ts_literals({"screenshot", "world"})),
      json::field("path", &InstanceCover::path),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const WorldEntry& v) {
  json::write_record(w, v, world_entry_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<WorldEntry>) {
  return json::ts_record(ts, "WorldEntry", world_entry_fields());
}

void write_node(json::Writer& w, const InstanceCover& v) {
  json::write_record(w, v, cover_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<InstanceCover>) {
  return json::ts_record(ts, "InstanceCover", cover_fields());
}

}  // namespace quarn
