// Freeing the space of the caches their owners rebuild on demand.

#include <array>

#include "commands/families.hpp"
#include "platform/folders.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 6> kCacheFolders = {"textures",   "icons",    "packicons",
                                                           "installers", "modpacks", "panorama"};

Result<std::nullptr_t> clear_cache(AppState& state, const NoArgs&) {
  const fs::path cache = state.data_dir / "cache";
  for (auto name : kCacheFolders) {
    // A folder that is missing or partly in use is left as it is.
    (void)remove_tree(cache / name);
  }
  return nullptr;
}

}  // namespace

void add_cache_commands(CommandTable& table) {
  table.add("clear_cache", Runs::Sync, clear_cache);
}

}  // namespace quarn
