// The instance's content as the web UI lists it.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "content/content_key.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

// The instance is found before the kind is looked at, so a call naming
// both badly reports the instance.
Result<std::string> list_content(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto kind = TRY(args.text("projectType"));
  auto instance = TRY(load_instance(folders(state), id));
  auto folder = TRY(content_folder(kind));
  auto rows = TRY(scan_content(core(state), *state.content_locks, instance, folder));
  return json_reply(rows);
}

}  // namespace

void add_content_commands(CommandTable& table) {
  table.add("list_content", Runs::Async, list_content,
            {returns<std::vector<ContentFile>>(),
             {arg<std::string>("id"), arg<std::string>("projectType")}});
}

}  // namespace quarn
