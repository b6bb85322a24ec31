#pragma once
// Making a new instance, and the checks of edits from the UI.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "instances/record.hpp"
#include "instances/unfinished.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Folders;

struct CreateInstance {
  std::string name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> icon;
};

json::ReadResult<CreateInstance> create_request_from_node(const json::Node& node, json::Road road);
std::string ts_node(json::TsSink& ts, std::type_identity<CreateInstance>);

// Checks the request, claims a fresh folder, makes the game folder and its
// usual subfolders and saves the record. Touches no settings.
Result<Instance> create_instance(const Folders& folders, const CreateInstance& request);
// The same, with the folder it claimed and filled: the game data folder may
// change while the caller goes on, and the new instance's files belong in
// this folder whatever the setting says by then.
struct CreatedInstance {
  Instance instance;
  std::filesystem::path folder;
  // Set by create_unfinished_instance: finished once the build is whole.
  std::optional<UnfinishedInstance> unfinished;
};
Result<CreatedInstance> create_instance_claimed(const Folders& folders,
                                                const CreateInstance& request);
// The same for an instance that is built further (a modpack install, an
// import): the folder is marked before anything is written in it, so no
// listing shows the instance until the caller finishes the mark.
Result<CreatedInstance> create_unfinished_instance(const Folders& folders,
                                                   const CreateInstance& request);

// The memory range update_instance allows: 512 MiB up to the machine's
// memory less 1024 MiB, but at least up to 1024.
struct MemoryBounds {
  std::uint32_t min_mb = 512;
  std::uint64_t max_mb = 1024;
};
MemoryBounds memory_bounds(std::uint64_t total_bytes);

// The record update_instance saves: the edit, with the fields the UI may not
// change taken from the stored record. Fails with the player's message when
// the edit is refused.
Result<Instance> apply_instance_edit(const Instance& stored, Instance edit,
                                     const MemoryBounds& bounds);

}  // namespace quarn
