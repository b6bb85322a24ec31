// The memories page: listing, marking, deleting and showing the kept moments
// of play. Every command takes the memories folder afresh from the settings.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "memories/memories_folder.hpp"

namespace quarn {

namespace {

struct MemoryFavoriteArgs {
  std::string id;
  bool favorite = false;
  static ArgFields<MemoryFavoriteArgs> fields() {
    return {arg("id", &MemoryFavoriteArgs::id), arg("favorite", &MemoryFavoriteArgs::favorite)};
  }
};

Result<std::vector<Memory>> list_memories(AppState& state, const NoArgs&) {
  return list_memory_records(memories_dir(folders(state)));
}

Result<Memory> set_memory_favorite(AppState& state, const MemoryFavoriteArgs& args) {
  const auto folder = memories_dir(folders(state));
  Memory m = TRY(find_memory(folder, args.id));
  m.favorite = args.favorite;
  TRY(write_memory(folder, m));
  return m;
}

Result<std::nullptr_t> delete_memory(AppState& state, const IdArgs& args) {
  TRY(delete_memory_files(memories_dir(folders(state)), args.id));
  return nullptr;
}

Result<Memory> delete_memory_clip(AppState& state, const IdArgs& args) {
  const auto folder = memories_dir(folders(state));
  TRY(delete_memory_clip_file(folder, args.id));
  return find_memory(folder, args.id);
}

Result<std::nullptr_t> reveal_memory(AppState& state, const IdArgs& args) {
  const auto folder = memories_dir(folders(state));
  Memory m = TRY(find_memory(folder, args.id));
  // Named from the folder rather than from `image`, whose text may have lost
  // characters the folder's name can't show.
  const std::filesystem::path target = folder / (m.id + (m.image ? ".jpg" : ".json"));
  if (auto shown = state.app_handle.shell->reveal_path(target); !shown)
    return fail(Error::msg(shown.error().display()));
  return nullptr;
}

}  // namespace

void add_memory_commands(CommandTable& table) {
  table.add("list_memories", Runs::Sync, list_memories);
  table.add("set_memory_favorite", Runs::Sync, set_memory_favorite);
  table.add("delete_memory", Runs::Sync, delete_memory);
  table.add("delete_memory_clip", Runs::Sync, delete_memory_clip);
  table.add("reveal_memory", Runs::Sync, reveal_memory);
}

}  // namespace quarn
