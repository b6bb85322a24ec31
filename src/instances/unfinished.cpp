#include "instances/unfinished.hpp"

#include <cerrno>
#include <string>

#include "platform/fs.hpp"

namespace quarn {

namespace fs = std::filesystem;

Result<UnfinishedInstance> UnfinishedInstance::mark(const fs::path& folder) {
  auto lock = TRY(HeldLock::take(folder / kUnfinishedMark, LockFile::Create));
  // A folder just claimed has no mark, so nobody else can hold one.
  if (!lock) return fail(Error::from_errno(EBUSY));
  return UnfinishedInstance(folder, std::move(*lock));
}

Status UnfinishedInstance::finish() {
  std::error_code ec;
  // Removed while still locked: a sweep that takes the lock afterwards finds
  // no mark at the name and leaves the folder alone.
  fs::remove(folder_ / kUnfinishedMark, ec);
  if (ec) return fail(Error(ec));
  lock_.reset();
  return ok();
}

void remove_unfinished_folder(const fs::path& folder) {
  remove_folder_in_order(folder, "instance.json", kUnfinishedMark);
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
  std::error_code ec;
  for (fs::directory_iterator it(instances, ec), end; !ec && it != end; it.increment(ec)) {
    auto info = file_info(it->path(), Links::NoFollow);
    if (!info || !info->is_directory() || info->modified_ns >= before_ns) continue;
    std::error_code gone;
    if (fs::is_empty(it->path(), gone)) fs::remove(it->path(), gone);  // only while still empty
  }
}

}  // namespace quarn
