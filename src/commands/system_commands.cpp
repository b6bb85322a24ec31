// The machine's facts and the space the program's folders take, for the
// Settings and Performance pages.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "system/storage_info.hpp"
#include "system/system_info.hpp"

namespace quarn {

namespace {

Result<StorageInfo> storage_info(AppState& state, const NoArgs&) {
  return state.app_handle.runtime->run_blocking(
      [&state] { return measure_storage(folders(state)); });
}

Result<SystemInfo> system_info(AppState& state, const NoArgs&) {
  return state.app_handle.runtime->run_blocking([] { return collect_system_info(); });
}

}  // namespace

void add_system_commands(CommandTable& table) {
  table.add("storage_info", Runs::Async, storage_info);
  table.add("system_info", Runs::Async, system_info);
}

}  // namespace quarn
