// The instance's content as the web UI lists it.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/content_key.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

// The instance is found before the kind is looked at, so a call naming
// both badly reports the instance.
Result<std::vector<ContentFile>> list_content(AppState& state, const ContentKindArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  auto folder = TRY(content_folder(args.project_type));
  return scan_content(core(state), *state.content_locks, instance, folder);
}

}  // namespace

void add_content_commands(CommandTable& table) {
  table.add("list_content", Runs::Async, list_content);
}

}  // namespace quarn
