/*
 * Copies single files and whole folder trees. copy_dir_all makes the target and hands over to
 * copy_tree, which walks the source recursively and passes what is not a folder to copy_one_file.
 * That opens the source and leaves the copying to copy_open_file_within, which works from the open
 * descriptor and so isn't misled if the name changes meanwhile. The first error ends a tree copy
 * and leaves what was already copied.
 */
#include "platform/copy_dir.hpp"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Error grew() {
  return Error::io("it grew after it was listed");
}

Status copy_bytes(const FileHandle& in, const FileHandle& out, std::uint64_t size) {
  std::uint64_t left = size;
  while (left > 0) {
    // With a null offset, sendfile reads from where `in` stands and moves it on. A round asks for
    // at most 1 GiB, so a 3 GiB file takes at least three.
    ssize_t n =
        ::sendfile(out.native(), in.native(), nullptr, std::min<std::uint64_t>(left, 1 << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::from_errno(errno));
    }
    if (n == 0) break;  // the file shrank while we copied it
    left -= static_cast<std::uint64_t>(n);
  }
  return ok();
}

Status copy_tree(const fs::path& source, const fs::path& target, const FileInfo& top_target,
                 const CopySkip& skip) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error(ec));
  fs::directory_iterator it(source, ec);
  if (ec) return fail(Error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(Error(ec));
    const fs::path& from = it->path();
    if (skip && skip(from)) continue;
    const fs::path to = target / from.filename();
    auto st = TRY(file_info(from, Links::NoFollow));
    if (st.is_directory()) {
      // The target may lie inside the source, as when /a is copied to /a/b. Without this test the
      // copy would descend into itself without end.
      if (st.same_file(top_target)) continue;
      TRY(copy_tree(from, to, top_target, skip));
    } else {
      TRY(copy_one_file(from, to));
    }
  }
  // A failed increment turns the iterator into the end one, so the loop stops before its own
  // check; the error is caught here.
  if (ec) return fail(Error(ec));
  return ok();
}

}  // namespace

Status copy_one_file(const fs::path& from, const fs::path& to) {
  auto seen = TRY(file_info(from));
  if (seen.is_directory()) return fail(Error::from_errno(EISDIR));
  // Sockets, FIFOs and devices are passed over with success, so that one of them doesn't end a
  // tree copy.
  if (!seen.is_regular()) return ok();
  auto in = TRY(open_for_read(from, {.no_block = true}));
  auto st = TRY(in.info());
  if (!st.is_regular()) return ok();  // swapped since the look above
  return copy_open_file(in, to);
}

Status copy_open_file(const FileHandle& in, const fs::path& to) {
  return copy_open_file_within(in, to, UINT64_MAX);
}

Status copy_open_file_within(const FileHandle& in, const fs::path& to, std::uint64_t max_bytes) {
  auto st = TRY(in.info());
  if (!st.is_regular()) return fail(Error::io("not a regular file"));
  if (st.size > max_bytes) return fail(grew());
  // Replace, never write through: a link at the target's name is removed,
  // not followed.
  if (auto old = file_info(to, Links::NoFollow);
      old && !old->is_directory() && ::unlink(to.c_str()) != 0)
    return fail(Error::from_errno(errno));
  auto out = TRY(create_or_truncate(to, st.permissions));
  // Copies no more than the size checked above, so `max_bytes` holds even while the source grows.
  TRY(copy_bytes(in, out, st.size));
  ::fchmod(out.native(), st.permissions);
  if (max_bytes != UINT64_MAX) {
    // Written to since it was opened: a byte past what was copied is a file
    // still growing.
    char more = 0;
    // For a 10-byte file this asks for the byte at offset 10, the eleventh.
    if (::pread(in.native(), &more, 1, static_cast<off_t>(st.size)) > 0) return fail(grew());
  }
  return out.close();
}

Status copy_dir_all(const fs::path& source, const fs::path& target, const CopySkip& skip) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error(ec));
  // Taken after the folder is made, since copy_tree recognises the target by its identity on disk,
  // not by its path.
  auto top = TRY(file_info(target));
  return copy_tree(source, target, top, skip);
}

}  // namespace quarn
