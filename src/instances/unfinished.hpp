#pragma once
// Instances still being built (by a modpack install, an import or a
// duplicate). Such a folder is in its final place from the start, but a mark
// beside its record keeps it out of every listing until the build is whole;
// removing the mark, one unlink, makes it an instance. The builder holds the
// mark's lock while it works, so a later start tells a build that a killed
// run left, which it removes, from one another copy of the program is still
// at work on.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_lock.hpp"
#include "util/error.hpp"

namespace quarn {

// The mark's name in the instance folder.
inline constexpr std::string_view kUnfinishedMark = ".unfinished";

// The mark on one folder, held by its builder. Move-only; dropping it
// unfinished leaves the mark (the caller removes the folder, or the next
// start does).
class UnfinishedInstance {
 public:
  // Marks `folder`, a folder just claimed for a new instance. Io when the
  // mark can't be made.
  static Result<UnfinishedInstance> mark(const std::filesystem::path& folder);

  // The build is whole: the mark goes, and the folder is an instance from
  // now on. Io when the mark can't be removed (the folder stays unlisted).
  Status finish();

 private:
  UnfinishedInstance(std::filesystem::path folder, HeldLock lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}
  std::filesystem::path folder_;
  std::optional<HeldLock> lock_;
};

// Removes the folder of a build that failed, with everything in it: its
// record first and its mark last, so a removal cut short (by a kill) leaves
// a folder no listing shows and the next start's sweep still removes.
// Never fails; blocks on the disk.
void remove_unfinished_folder(const std::filesystem::path& folder);

// Whether `folder` holds a mark: a build under way, or one a killed run
// left. One look at the disk.
bool is_unfinished(const std::filesystem::path& folder);

// What killed builds left in the instances folder: the marked folders whose
// mark no live builder holds and that were marked before `before`, and the
// empty folders older than that (a claim killed before it marked its
// folder). Both go with everything in them. Never fails; blocks on the
// disk for one listing and a look into each folder.
void remove_unfinished_instances(const std::filesystem::path& instances,
                                 std::chrono::system_clock::time_point before);

}  // namespace quarn
