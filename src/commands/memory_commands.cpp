// The memories page: listing, marking, deleting and showing the kept moments
// of play. Every command takes the memories folder afresh from the settings.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "memories/memories_folder.hpp"

namespace quarn {

namespace {

Result<std::string> list_memories(AppState& state, const Args&) {
  json::Writer w;
  w.begin_array();
  for (const Memory& m : list_memory_records(memories_dir(folders(state))))
    write_memory_reply(w, m);
  w.end_array();
  return w.take();
}

Result<std::string> set_memory_favorite(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  const bool favorite = TRY(args.flag("favorite"));
  const auto folder = memories_dir(folders(state));
  Memory m = TRY(find_memory(folder, id));
  m.favorite = favorite;
  TRY(write_memory(folder, m));
  return memory_reply(m);
}

Result<std::string> delete_memory(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  TRY(delete_memory_files(memories_dir(folders(state)), id));
  return null_reply();
}

Result<std::string> delete_memory_clip(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  const auto folder = memories_dir(folders(state));
  TRY(delete_memory_clip_file(folder, id));
  Memory m = TRY(find_memory(folder, id));
  return memory_reply(m);
}

Result<std::string> reveal_memory(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  const auto folder = memories_dir(folders(state));
  Memory m = TRY(find_memory(folder, id));
  // Named from the folder rather than from `image`, whose text may have lost
  // characters the folder's name can't show.
  const std::filesystem::path target = folder / (m.id + (m.image ? ".jpg" : ".json"));
  if (auto shown = state.app_handle.shell->reveal_path(target); !shown)
    return fail(Error::msg(shown.error().display()));
  return null_reply();
}

}  // namespace

void add_memory_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("list_memories", Runs::Sync, list_memories, {returns<std::vector<Memory>>()});
  table.add("set_memory_favorite", Runs::Sync, set_memory_favorite,
            {returns<Memory>(), {id, arg<bool>("favorite")}});
  table.add("delete_memory", Runs::Sync, delete_memory, {returns<std::nullptr_t>(), {id}});
  table.add("delete_memory_clip", Runs::Sync, delete_memory_clip, {returns<Memory>(), {id}});
  table.add("reveal_memory", Runs::Sync, reveal_memory, {returns<std::nullptr_t>(), {id}});
}

}  // namespace quarn
