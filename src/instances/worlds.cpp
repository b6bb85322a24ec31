#include "instances/worlds.hpp"

#include <algorithm>

#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::vector<WorldEntry> instance_worlds(const Folders& folders, const Instance& instance) {
  std::vector<WorldEntry> out;
  std::error_code ec;
  fs::directory_iterator it(resolve_game_dir(folders, instance) / "saves", ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path world = it->path();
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
  while (next_world_ >= current_.size()) {
    if (next_instance_ >= instances_.size()) return std::nullopt;
    current_ = instance_worlds(folders_, instances_[next_instance_++]);
    next_world_ = 0;
  }
  return std::move(current_[next_world_++]);
}

bool has_png_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(ext[0]) == 'p' && lower(ext[1]) == 'n' && lower(ext[2]) == 'g';
}

std::vector<ScreenshotCandidate> png_entries(const fs::path& folder) {
  std::vector<ScreenshotCandidate> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (!has_png_extension(p.filename().native())) continue;
    // The entry's own time, as a listing would report it: a link is not
    // followed.
    auto st = file_info(p, Links::NoFollow);
    if (!st) continue;
    out.push_back({st->modified_ns, p});
  }
  return out;
}

std::optional<ScreenshotCandidate> find_newest_png(const fs::path& folder) {
  std::optional<ScreenshotCandidate> best;
  for (auto& c : png_entries(folder))
    if (!best || c.time >= best->time) best = std::move(c);
  return best;
}

void sort_worlds_newest_first(std::vector<WorldEntry>& worlds) {
  std::stable_sort(worlds.begin(), worlds.end(), [](const WorldEntry& a, const WorldEntry& b) {
    return a.last_played > b.last_played;
  });
}

void sort_screenshots_newest_first(std::vector<ScreenshotCandidate>& shots) {
  std::stable_sort(
      shots.begin(), shots.end(),
      [](const ScreenshotCandidate& a, const ScreenshotCandidate& b) { return a.time > b.time; });
}

void write_world_entries(const std::vector<WorldEntry>& worlds, std::string& out) {
  json::Writer w;
  w.begin_array();
  for (const auto& e : worlds) {
    w.begin_object();
    w.member("instanceId", e.instance_id);
    w.member("instanceName", e.instance_name);
    w.member("folder", e.folder);
    w.member("lastPlayed", e.last_played);
    w.member("icon", e.icon);
    w.member("path", e.path);
    w.end_object();
  }
  w.end_array();
  out += w.str();
}

}  // namespace quarn
