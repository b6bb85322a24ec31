#include "system/storage_size.hpp"

#include <utility>
#include <vector>

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::optional<DirListing> list_on_disk(const fs::path& folder, Links links) {
  auto listing = list_dir(folder, links);
  if (!listing) return std::nullopt;
  return std::move(*listing);
}

}  // namespace

std::uint64_t dir_size(const fs::path& folder) {
  return dir_size_with(folder, list_on_disk);
}

std::uint64_t dir_size_with(const fs::path& folder, const DirLister& list) {
  // A stack of its own rather than recursion: a tree deep enough would
  // otherwise end the program.
  std::vector<fs::path> pending{folder};
  WalkedFolders walked;
  std::uint64_t total = 0;
  Links links = Links::Follow;
  while (!pending.empty()) {
    fs::path current = std::move(pending.back());
    pending.pop_back();
    auto listing = list(current, links);
    links = Links::NoFollow;
    if (!listing) continue;
    // A bind mount of a parent shows that parent again below itself; walked
    // again, all of it would count once more for each time it shows.
    if (!walked.first_visit(listing->self)) continue;
    for (auto& entry : listing->entries) {
      if (entry.info.is_directory())
        pending.push_back(current / entry.name);
      else
        total += entry.info.size;
    }
  }
  return total;
}

}  // namespace quarn
