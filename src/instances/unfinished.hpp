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

// The one owner of a half-built instance: the mark on its folder, held by
// its builder, and the folder's removal should the build not finish. Every
// early return of a build (an error, a cancel, a throw) drops the owner
// unfinished, and the folder goes with everything in it, its record first and
// its mark last, while the mark is still held; a run killed meanwhile leaves
// the folder to the next start's sweep. Move-only.
class UnfinishedInstance {
 public:
  // Marks `folder`, a folder just claimed for a new instance (still empty).
  // When the mark can't be made the folder goes at once; Io then.
  static Result<UnfinishedInstance> mark(const std::filesystem::path& folder);

  UnfinishedInstance(UnfinishedInstance&& o) noexcept;
  UnfinishedInstance& operator=(UnfinishedInstance&&) = delete;
  UnfinishedInstance(const UnfinishedInstance&) = delete;
  ~UnfinishedInstance();

  // The build is whole: the mark goes, and the folder is an instance from
  // now on. Io when the mark can't be removed (the folder stays unlisted, and
  // goes when the owner is dropped).
  Status finish();
  // Removes the folder now rather than when the owner is dropped, for a
  // caller that must be done with it before it reports the failure (on the
  // thread it chooses). Nothing once finished.
  void abandon();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  UnfinishedInstance(std::filesystem::path folder, HeldLock lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}
  std::filesystem::path folder_;
  std::optional<HeldLock> lock_;  // none once finished, abandoned or moved from
};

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
