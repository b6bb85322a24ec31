// The game's patch notes for the Home page: the feed and one note's body.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "patch_notes/patch_note_body.hpp"
#include "patch_notes/patch_notes.hpp"

namespace quarn {

namespace {

struct PatchNoteBodyArgs {
  std::string content_path;
  static ArgFields<PatchNoteBodyArgs> fields() {
    return {arg("contentPath", &PatchNoteBodyArgs::content_path)};
  }
};

Result<std::vector<PatchNote>> patch_notes(AppState& state, const LimitArgs& args) {
  // The client is a pointer that may be null, and it is dereferenced just below, so its absence is
  // answered as an HTTP error here.
  if (!state.client) return fail(Error::http("no HTTP client"));
  // The feed gets a cache file under the data directory, while the body command below passes none.
  return fetch_patch_notes(*state.client, state.endpoints.launcher_content,
                           state.data_dir / "cache" / "patch-notes.json", args.limit);
}

// The path names a note relative to the same launcher_content endpoint that the feed uses, so the
// page gives back a path and never a whole URL.
Result<std::vector<PatchNoteBlock>> patch_note_body(AppState& state,
                                                    const PatchNoteBodyArgs& args) {
  if (!state.client) return fail(Error::http("no HTTP client"));
  return fetch_patch_note_body(*state.client, state.endpoints.launcher_content, args.content_path);
}

}  // namespace

void add_patch_note_commands(CommandTable& table) {
  table.add("patch_notes", Runs::Async, patch_notes);
  table.add("patch_note_body", Runs::Async, patch_note_body);
}

}  // namespace quarn
