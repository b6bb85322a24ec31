/*
 * Moves files and folders, with or without leave to replace what is at the target. The moves that
 * must not replace use a rename in which the kernel itself refuses a taken name. When source and
 * target are on different file systems, move_no_replace turns to copy_across: copy to a temporary
 * name, flush, rename into place, flush the name, and only then remove the source. That order
 * keeps a whole copy on disk at each step.
 */
#include "platform/file_moves.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/copy_dir.hpp"
#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The raw rename: the outcome, or the errno of a failure (EXDEV included).
struct RawRename {
  // Neither field set means the rename was done.
  bool taken = false;
  int err = 0;
};

RawRename raw_rename(const fs::path& from, const fs::path& to) {
  // The check and the rename are one step in the kernel, so a file created at `to` just before
  // can't be overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EEXIST) return {.taken = true};
  return {.err = errno};
}

Error rename_error(int err) {
  // These are the codes given where RENAME_NOREPLACE isn't supported; there is no fallback to a
  // plain rename, which could replace a file.
  if (err == EINVAL || err == ENOSYS)
    return Error::io(Error::from_errno(err).detail() +
                     "; this file system can't move a file without the risk of replacing another");
  return Error::from_errno(err);
}

Result<bool> taken(const fs::path& p) {
  struct stat st;
  // lstat looks at the name itself, so a dangling link counts as taken.
  if (::lstat(p.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(Error::from_errno(errno));
}

// The data and folder entries of the copy reach the disk before the only
// other copy is removed.
Status flush_file_system(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(Error::from_errno(errno));
  // syncfs flushes the whole file system, which covers a copied tree without syncing its files one
  // by one.
  int rc = ::syncfs(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return fail(Error::from_errno(err));
  return ok();
}

// The new name itself reaches the disk before the source goes.
Status sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(Error::from_errno(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return fail(Error::from_errno(err));
  return ok();
}

Status copy_file_to_new(const fs::path& from, const fs::path& to) {
  auto in = TRY(open_regular(from, Links::NoFollow));
  auto st = TRY(in.info());
  auto out = TRY(create_new_file(to));
  if (::fchmod(out.native(), st.permissions) != 0) return fail(Error::from_errno(errno));
  std::vector<char> buf(1 << 18);
  for (;;) {
    auto n = TRY(in.read(buf.data(), buf.size()));
    if (n == 0) break;
    TRY(out.write_all(std::string_view(buf.data(), n)));
  }
  return out.close();
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

Result<MoveOutcome> copy_across(const fs::path& from, const fs::path& to) {
  // The link itself is looked at, so a symbolic link is refused below, not replaced by a copy of
  // what it names.
  auto source = TRY(file_info(from, Links::NoFollow));
  if (!source.is_regular() && !source.is_directory())
    return fail(Error::io(
        fmt::format("{} is neither a file nor a folder, so it can't be moved to another drive",
                    path_text(from))));
  // An early look that spares a long copy. It settles nothing, as the name may be taken meanwhile;
  // the rename below decides.
  if (TRY(taken(to))) return MoveOutcome::TargetTaken;

  // Placed in the target's own folder, so that the last rename stays within one file system.
  // "world" becomes something like ".world.1a2b3c4d.move".
  const fs::path tmp = to.parent_path() / ("." + to.filename().string() + "." +
                                           uuid_v4_simple().substr(0, 8) + ".move");
  Status copied = source.is_regular() ? copy_file_to_new(from, tmp) : copy_dir_all(from, tmp);
  // Flushed before the rename, so that after a crash the final name doesn't stand for data that
  // never reached the disk.
  if (copied) copied = flush_file_system(to.parent_path());
  if (!copied) {
    remove_quietly(tmp);
    return fail(copied.error());
  }
  RawRename placed = raw_rename(tmp, to);
  if (placed.taken || placed.err != 0) {
    remove_quietly(tmp);
    if (placed.taken) return MoveOutcome::TargetTaken;
    return fail(rename_error(placed.err));
  }
  if (Status synced = sync_folder(to.parent_path()); !synced) {
    // Both are whole; keeping the source is the safe half.
    remove_quietly(to);
    return fail(synced.error());
  }

  if (source.is_regular()) {
    // If the source file can't be removed, the copy is taken away again, so a failed move leaves
    // the file where it was.
    if (::unlink(from.c_str()) != 0) {
      Error e = Error::from_errno(errno);
      ::unlink(to.c_str());
      return fail(std::move(e));
    }
    return MoveOutcome::Moved;
  }
  std::error_code ec;
  fs::remove_all(from, ec);
  // Some of the source folder may already be gone at this point, so the copy at the target is
  // kept, unlike for a single file.
  if (ec) return fail(Error(ec));
  return MoveOutcome::Moved;
}

}  // namespace

Result<MoveOutcome> rename_no_replace(const fs::path& from, const fs::path& to) {
  RawRename r = raw_rename(from, to);
  if (r.taken) return MoveOutcome::TargetTaken;
  // EXDEV is an error here too: this function never copies.
  if (r.err != 0) return fail(rename_error(r.err));
  return MoveOutcome::Moved;
}

Status rename_replacing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

Result<MoveOutcome> move_no_replace(const fs::path& from, const fs::path& to) {
  RawRename r = raw_rename(from, to);
  if (r.taken) return MoveOutcome::TargetTaken;
  // Only a move between file systems is worth a copy; other failures are reported as they are.
  if (r.err == EXDEV) return copy_across(from, to);
  if (r.err != 0) return fail(rename_error(r.err));
  return MoveOutcome::Moved;
}

}  // namespace quarn
