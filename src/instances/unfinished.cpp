#include "instances/unfinished.hpp"

#include <cerrno>
#include <string>

#include "platform/dir_listing.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Its record first and its mark last, so a removal cut short (by a kill)
// leaves a folder no listing shows and the next start's sweep still removes.
void remove_unfinished_folder(const fs::path& folder) {
  remove_folder_in_order(folder, "instance.json", kUnfinishedMark);
}

}  // namespace

Result<UnfinishedInstance> UnfinishedInstance::mark(const fs::path& folder) {
  auto lock = HeldLock::take(folder / kUnfinishedMark, LockFile::Create);
  // A folder just claimed has no mark, so nobody else can hold one.
  if (lock && !*lock) lock = fail(Error::from_errno(EBUSY));
  if (!lock) {
    (void)remove_empty_dir(folder);
    return fail(std::move(lock.error()));
  }
  return UnfinishedInstance(folder, std::move(**lock));
}

UnfinishedInstance::UnfinishedInstance(UnfinishedInstance&& o) noexcept
    : folder_(std::move(o.folder_)), lock_(std::move(o.lock_)) {
  o.lock_.reset();
}

UnfinishedInstance::~UnfinishedInstance() {
  abandon();
}

Status UnfinishedInstance::finish() {
  // Removed while still locked: a sweep that takes the lock afterwards finds
  // no mark at the name and leaves the folder alone.
  TRY(remove_entry(folder_ / kUnfinishedMark));
  lock_.reset();
  return ok();
}

void UnfinishedInstance::abandon() {
  if (!lock_) return;
  remove_unfinished_folder(folder_);
  lock_.reset();
}

bool is_unfinished(const fs::path& folder) {
  return file_info(folder / kUnfinishedMark, Links::NoFollow).has_value();
}

void remove_unfinished_instances(const fs::path& instances,
                                 std::chrono::system_clock::time_point before) {
  remove_abandoned_folders(
      instances, [](std::string_view) { return true; }, kUnfinishedMark, Unlocked::Stays, before,
      "instance.json");
  const auto before_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
  auto listing = list_dir(instances, Links::Follow);
  if (!listing) return;
  for (const DirEntry& entry : listing->entries) {
    const FileInfo& info = entry.info;
    if (!info.is_directory() || info.modified_ns >= before_ns) continue;
    (void)remove_empty_dir(instances / entry.name);  // only while still empty
  }
}

}  // namespace quarn
