/*
 * Replaces a program's file on disk and can start a program in place of this process.
 * create_beside opens an empty temporary next to the program; replace_with fills it, copies the
 * old permissions, flushes it and renames it over the program. Until the rename the old file stays
 * untouched, and discard, which the destructor also runs, removes the temporary. Both files share
 * a folder because rename can't move a file across filesystems.
 */
#include "platform/program_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/linux/spawn_busy.hpp"
#include "platform/random.hpp"
#include "util/hash.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Error errno_error() {
  return Error::from_errno(errno);
}

Status sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(errno_error());
  const int rc = ::fsync(fd);
  // Saved at once, since close may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return fail(Error::from_errno(err));
  return ok();
}

Status copy_into(int out, const fs::path& source) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(errno_error());
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(in);
      return fail(Error::from_errno(err));
    }
    if (n == 0) break;
    // write may take less than asked: if 40000 of 65536 bytes go out, the next turn sends the
    // other 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        const int err = errno;
        ::close(in);
        return fail(Error::from_errno(err));
      }
      done += w;
    }
  }
  ::close(in);
  return ok();
}

// Descriptors above the standard three, closed by the exec: the new program
// must not inherit our sockets, pipes and files.
void close_others_at_exec() {
  // Marks the whole range in one call; if that fails, the open descriptors are listed through
  // /proc and marked one by one.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  const int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", the standard three, and the listing's own descriptor, which closedir
    // closes.
    if (*end != '\0' || fd <= 2 || fd == own) continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(dir);
}

}  // namespace

Result<fs::path> running_program_file() {
  std::error_code ec;
  auto real = fs::canonical("/proc/self/exe", ec);
  if (ec) return fail(Error(ec));
  return real;
}

Result<std::optional<ProgramReplacement>> ProgramReplacement::create_beside(
    const fs::path& program) {
  unsigned char random[4];
  secure_random(random, sizeof random);
  const fs::path temporary =
      program.parent_path() /
      fmt::format(".{}.{}.update", program.filename().string(),
                  hex_encode(std::string_view(reinterpret_cast<const char*>(random), 4)));
  // O_EXCL refuses a name that already exists, links included. Mode 0600 keeps the file to its
  // owner until replace_with sets the final mode.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Having no right to write beside the program is reported as an empty optional, not as an
    // error.
    if (errno == EACCES || errno == EPERM || errno == EROFS)
      return std::optional<ProgramReplacement>();
    return fail(errno_error());
  }
  return std::optional<ProgramReplacement>(ProgramReplacement(program, temporary, fd));
}

ProgramReplacement::ProgramReplacement(ProgramReplacement&& o) noexcept
    : program_(std::move(o.program_)),
      temporary_(std::move(o.temporary_)),
      fd_(o.fd_),
      done_(o.done_) {
  // The source must not close the descriptor or unlink the temporary when it is destroyed.
  o.fd_ = -1;
  o.done_ = true;
}

ProgramReplacement::~ProgramReplacement() {
  discard();
}

void ProgramReplacement::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!done_) ::unlink(temporary_.c_str());
  done_ = true;
}

// Works once: on success or failure fd_ ends up as -1 and done_ as true, so another try needs a
// new object.
Status ProgramReplacement::replace_with(const fs::path& source) {
  auto fail_here = [&](Error e) {
    discard();
    return fail(std::move(e));
  };
  struct stat st {};
  if (::stat(program_.c_str(), &st) != 0) return fail_here(errno_error());
  if (auto copied = copy_into(fd_, source); !copied) return fail_here(copied.error());
  // The mask drops the set-user-id, set-group-id and sticky bits: 04755 becomes 0755.
  if (::fchmod(fd_, st.st_mode & 0777) != 0) return fail_here(errno_error());
  // The data must be on disk before the rename, or a crash could leave the program's name on an
  // incomplete file.
  if (::fsync(fd_) != 0) return fail_here(errno_error());
  const int fd = fd_;
  // Cleared before the close, so that discard doesn't close the same number again after a failure;
  // another thread may have it by then.
  fd_ = -1;
  if (::close(fd) != 0) return fail_here(errno_error());
  if (::rename(temporary_.c_str(), program_.c_str()) != 0) return fail_here(errno_error());
  done_ = true;
  // The new program is in place; a folder that can't be flushed only risks
  // the old one coming back after a crash.
  (void)sync_folder(program_.parent_path());
  return ok();
}

// Returns only when the exec failed. The signal mask and the close-on-exec marks stay changed in
// that case.
Error exec_program(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned{program.string()};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  sigset_t none;
  // The mask survives an exec, so signals blocked in this thread would stay blocked in the new
  // program.
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  close_others_at_exec();
  // A child another thread is starting may still hold the file we wrote.
  const int err = spawn_past_busy_text([&] {
    ::execv(argv[0], argv.data());
    return errno;
  });
  return Error::from_errno(err);
}

}  // namespace quarn
