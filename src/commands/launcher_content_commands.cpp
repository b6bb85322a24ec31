#include <filesystem>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "patch_notes/patch_note_body.hpp"
#include "patch_notes/patch_notes.hpp"
#include "state/settings_store.hpp"
#include "system/panorama.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

Result<std::string> panorama(AppState& state, const Args&) {
  const fs::path game_dir = game_data_dir(folders(state));
  const fs::path cache_dir = state.data_dir / "cache";
  auto faces = TRY(state.app_handle.runtime->run_blocking(
      [&game_dir, &cache_dir] { return panorama_faces(game_dir, cache_dir); }));
  if (!faces) return fail(std::move(faces.error()));
  json::Writer w;
  w.begin_array();
  for (const fs::path& face : *faces) w.value(path_text(face));
  w.end_array();
  return w.take();
}

Result<std::string> patch_notes(AppState& state, const Args& args) {
  auto limit = TRY(args.count("limit"));
  if (!state.client) return fail(Error::http("no HTTP client"));
  auto notes = TRY(fetch_patch_notes(*state.client, state.endpoints.launcher_content,
                                     state.data_dir / "cache" / "patch-notes.json", limit));
  return json_reply(notes);
}

Result<std::string> patch_note_body(AppState& state, const Args& args) {
  auto content_path = TRY(args.text("contentPath"));
  if (!state.client) return fail(Error::http("no HTTP client"));
  auto blocks =
      TRY(fetch_patch_note_body(*state.client, state.endpoints.launcher_content, content_path));
  return json_reply(blocks);
}

}  // namespace

void add_launcher_content_commands(CommandTable& table) {
  table.add("panorama", Runs::Async, panorama, {returns<std::vector<std::string>>()});
  table.add("patch_notes", Runs::Async, patch_notes,
            {returns<std::vector<PatchNote>>(), {arg<std::uint64_t>("limit")}});
  table.add("patch_note_body", Runs::Async, patch_note_body,
            {returns<std::vector<PatchNoteBlock>>(), {arg<std::string>("contentPath")}});
}

}  // namespace quarn
