// Opening the program's own folders and web links with the desktop's
// default handlers.

#include "access/own_folders.hpp"
#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "platform/path_queries.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

struct OpenUrlArgs {
  std::string url;
  static ArgFields<OpenUrlArgs> fields() { return {arg("url", &OpenUrlArgs::url)}; }
};

Result<std::nullptr_t> open_path(AppState& state, const PathArgs& args) {
  const fs::path target(args.path);
  // Existence is tested before permission, so a missing path gets this message even if it lies
  // outside the program's folders.
  if (!exists_at(target)) return fail(Error::msg("That folder doesn't exist anymore."));
  if (!is_path_allowed(folders(state), target))
    return fail(Error::msg("Quarn only opens its own folders."));
  // The desktop's error is turned into a plain message, so the player sees its text whatever kind
  // of error it was.
  if (auto opened = state.app_handle.shell->open_path(target); !opened)
    return fail(Error::msg(opened.error().display()));
  return nullptr;
}

Result<std::nullptr_t> open_url(AppState& state, const OpenUrlArgs& args) {
  if (!args.url.starts_with("https://"))
    return fail(Error::msg("Only secure (https) links can be opened."));
  if (auto opened = state.app_handle.shell->open_url(args.url); !opened)
    return fail(Error::msg(opened.error().display()));
  return nullptr;
}

}  // namespace

// Both run Sync: they check their argument and hand it to the shell, whose answer decides the
// reply.
void add_link_commands(CommandTable& table) {
  table.add("open_path", Runs::Sync, open_path);
  table.add("open_url", Runs::Sync, open_url);
}

}  // namespace quarn
