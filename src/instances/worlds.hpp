#pragma once
// What the game leaves in an instance's game folder: worlds and screenshots.
// Everything here only reads, and nothing fails: what cannot be read is
// passed over.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instances/record.hpp"
#include "state/folders.hpp"

namespace quarn {

struct WorldEntry {
  std::string instance_id;
  std::string instance_name;
  std::string folder;
  std::int64_t last_played = 0;  // level.dat's modification time in ms; 0 before 1970
  std::optional<std::string> icon;
  std::string path;
};

// The worlds under <game folder>/saves, newest first.
std::vector<WorldEntry> instance_worlds(const Folders& folders, const Instance& instance);

// The worlds of a list of instances, one instance at a time and each only
// when reached: grouped by instance in list order, each group newest first.
class WorldIteration {
 public:
  WorldIteration(const Folders& folders, std::vector<Instance> instances);
  std::optional<WorldEntry> next();

 private:
  Folders folders_;
  std::vector<Instance> instances_;
  std::size_t next_instance_ = 0;
  std::vector<WorldEntry> current_;
  std::size_t next_world_ = 0;
};

// A picture entry of a folder: its modification time at full resolution (as
// a sort key only) and its path.
struct ScreenshotCandidate {
  std::int64_t time = 0;
  std::filesystem::path path;
};

// The entries of `folder` whose name has the extension png in any letter
// case, of any kind, in listing order. Empty when it cannot be listed.
std::vector<ScreenshotCandidate> png_entries(const std::filesystem::path& folder);
// The newest of them; on equal times the one listed last.
std::optional<ScreenshotCandidate> find_newest_png(const std::filesystem::path& folder);
bool has_png_extension(std::string_view name);

void sort_worlds_newest_first(std::vector<WorldEntry>& worlds);
void sort_screenshots_newest_first(std::vector<ScreenshotCandidate>& shots);

void write_node(json::Writer& w, const WorldEntry& v);
std::string ts_node(json::TsSink& ts, std::type_identity<WorldEntry>);

// The picture an instance's card shows: its newest screenshot, else the icon
// of a world.
struct InstanceCover {
  std::string kind;  // "screenshot" or "world"
  std::string path;
};
void write_node(json::Writer& w, const InstanceCover& v);
std::string ts_node(json::TsSink& ts, std::type_identity<InstanceCover>);

}  // namespace quarn
