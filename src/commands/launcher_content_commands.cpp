/*
 * Supplies the launcher's own content: panorama pictures and patch notes. The panorama is made
 * from the game's data folder and the cache folder in a blocking job, while the notes and their
 * bodies are fetched through the state's HTTP client from the launcher content endpoint. Both
 * fetches need that client and fail early without one.
 */
#include <filesystem>

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "patch_notes/patch_note_body.hpp"
#include "patch_notes/patch_notes.hpp"
#include "state/settings_store.hpp"
#include "system/panorama.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

struct PatchNoteBodyArgs {
  std::string content_path;
  static ArgFields<PatchNoteBodyArgs> fields() {
    return {arg("contentPath", &PatchNoteBodyArgs::content_path)};
  }
};

Result<std::vector<std::string>> panorama(AppState& state, const NoArgs&) {
  const fs::path game_dir = game_data_dir(folders(state));
  const fs::path cache_dir = state.data_dir / "cache";
  // The lambda borrows both local paths, which works because the result is awaited before they go
  // out of scope. TRY covers only the running of the job; an error in making the faces is checked
  // on the next line.
  auto faces = TRY(state.app_handle.runtime->run_blocking(
      [&game_dir, &cache_dir] { return panorama_faces(game_dir, cache_dir); }));
  if (!faces) return fail(std::move(faces.error()));
  std::vector<std::string> paths;
  for (const fs::path& face : *faces) paths.push_back(path_text(face));
  return paths;
}

Result<std::vector<PatchNote>> patch_notes(AppState& state, const LimitArgs& args) {
  // The client can be absent, so it is tested before it is dereferenced below.
  if (!state.client) return fail(Error::http("no HTTP client"));
  return fetch_patch_notes(*state.client, state.endpoints.launcher_content,
                           state.data_dir / "cache" / "patch-notes.json", args.limit);
}

// Unlike the list of notes, a body is fetched without a cache file being passed. `content_path`
// goes to the fetch together with the endpoint.
Result<std::vector<PatchNoteBlock>> patch_note_body(AppState& state,
                                                    const PatchNoteBodyArgs& args) {
  if (!state.client) return fail(Error::http("no HTTP client"));
  return fetch_patch_note_body(*state.client, state.endpoints.launcher_content, args.content_path);
}

}  // namespace

void add_launcher_content_commands(CommandTable& table) {
  table.add("panorama", Runs::Async, panorama);
  table.add("patch_notes", Runs::Async, patch_notes);
  table.add("patch_note_body", Runs::Async, patch_note_body);
}

}  // namespace quarn
