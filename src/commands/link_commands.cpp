// Opening the program's own folders and web links with the desktop's
// default handlers.

#include "access/own_folders.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "platform/path_queries.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Result<std::string> open_path(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  const fs::path target(path);
  if (!exists_at(target)) return fail(Error::msg("That folder doesn't exist anymore."));
  if (!is_path_allowed(folders(state), target))
    return fail(Error::msg("Quarn only opens its own folders."));
  if (auto opened = state.app_handle.shell->open_path(target); !opened)
    return fail(Error::msg(opened.error().display()));
  return null_reply();
}

Result<std::string> open_url(AppState& state, const Args& args) {
  auto url = TRY(args.text("url"));
  if (!url.starts_with("https://"))
    return fail(Error::msg("Only secure (https) links can be opened."));
  if (auto opened = state.app_handle.shell->open_url(url); !opened)
    return fail(Error::msg(opened.error().display()));
  return null_reply();
}

}  // namespace

void add_link_commands(CommandTable& table) {
  table.add("open_path", Runs::Sync, open_path,
            {returns<std::nullptr_t>(), {arg<std::string>("path")}});
  table.add("open_url", Runs::Sync, open_url,
            {returns<std::nullptr_t>(), {arg<std::string>("url")}});
}

}  // namespace quarn
