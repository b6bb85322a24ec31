/*
 * Puts a new file at its destination by writing a temporary one beside it and renaming it, and
 * copies files the same way.
 */
#include "minecraft/install/place_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/random.hpp"

namespace quarn {

namespace fs = std::filesystem;

Result<bool> anything_at(const fs::path& p) {
  std::error_code ec;
  auto st = fs::symlink_status(p, ec);
  // The type is tested before `ec`, because a missing path may also set `ec` and is an answer
  // here, not a failure.
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) return fail(Error(ec));
  return true;
}

Status place_new_file(const fs::path& dest, const std::function<Status(int fd)>& fill) {
  std::error_code ec;
  fs::create_directories(dest.parent_path(), ec);
  if (ec) return fail(Error(ec));
  // The temporary file shares the destination's folder because rename cannot cross file systems.
  // O_EXCL below makes a name already in use an error.
  fs::path tmp = dest.parent_path() /
                 ("." + dest.filename().string() + "." + uuid_v4_simple().substr(0, 8) + ".tmp");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(Error::from_errno(errno));
  Status filled = fill(fd);
  // close can report a late write error, so it counts as a failure, but an earlier error from
  // `fill` is kept.
  if (::close(fd) != 0 && filled) filled = fail(Error::from_errno(errno));
  if (filled && ::rename(tmp.c_str(), dest.c_str()) != 0) filled = fail(Error::from_errno(errno));
  if (!filled) ::unlink(tmp.c_str());
  return filled;
}

Status place_copy(const fs::path& source, const fs::path& dest) {
  // Opening the source first means a missing one leaves no new folders behind.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(Error::from_errno(errno));
  Status copied = place_new_file(dest, [in](int out) -> Status {
    char buf[1 << 16];
    while (true) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(Error::from_errno(errno));
      }
      if (n == 0) return ok();
      if (auto w = write_fd(out, std::string_view(buf, static_cast<std::size_t>(n))); !w) return w;
    }
  });
  ::close(in);
  return copied;
}

}  // namespace quarn
