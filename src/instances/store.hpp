#pragma once
// The instance store: every instance is a folder under the game data folder's
// `instances` folder, named by its id and holding its instance.json. Nothing is
// cached; every listing reads the folders again.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "instances/record.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;
class RunningGames;

// <game data>/instances
std::filesystem::path instances_dir(const Folders& folders);
// <game data>/instances/<id>; the id is not checked.
std::filesystem::path instance_dir(const Folders& folders, std::string_view id);

// An id names exactly one folder inside the instances folder.
bool is_valid_instance_id(std::string_view id);

// "Invalid instance id", or "Instance '{id}' was not found or is damaged.".
Result<Instance> load_instance(const Folders& folders, std::string_view id);
// Writes instance.json in the folder of the record's id (created when missing).
Status save_instance(const Folders& folders, const Instance& instance);
// Writes instance.json in `folder` (created when missing).
Status save_instance_in(const std::filesystem::path& folder, const Instance& instance);

// Every readable record, newest first (lastPlayed, else createdAt; ties keep
// the folder's listing order), leaving out instances still being built
// (unfinished.hpp). A record whose id differs from its folder's name takes
// the name and is saved again. Never fails.
std::vector<Instance> scan_instances(const Folders& folders);

// Every instance's own game folder (`gameDir` as stored, when set, blanks
// included), read from disk on each call.
std::vector<std::string> instance_game_dirs(const Folders& folders);

// `gameDir` as stored when it is not blank, else <instance folder>/minecraft.
std::filesystem::path resolve_game_dir(const Folders& folders, const Instance& instance);

// The record with its folder texts and whether its game runs.
InstanceView instance_view(const Folders& folders, const RunningGames& running, Instance instance);

// An id made from a display name: the name's ASCII letters and digits,
// lower-cased, in "-"-joined runs, at most 24 characters, then "-" and six
// random hex digits ("instance-" and the digits when nothing is left).
std::string new_instance_id(std::string_view name);

// A new id for `name` whose instance folder did not exist and has now been
// created (empty) for the caller, so no two creations ever share a folder;
// with the folder it made: the game data folder may change afterwards, and
// that folder stays the instance's.
struct ClaimedFolder {
  std::string id;
  std::filesystem::path folder;
};
Result<ClaimedFolder> claim_instance_folder(const Folders& folders, std::string_view name);

}  // namespace quarn
