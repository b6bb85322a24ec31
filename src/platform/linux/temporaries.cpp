#include "platform/temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "platform/file_lock.hpp"
#include "platform/random.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

bool all_of(std::string_view s, bool (*accept)(char)) {
  for (char c : s)
    if (!accept(c)) return false;
  return true;
}

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_digit_or_lower(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// ".{name}.{8 hex}.tmp", the name not empty.
bool is_atomic_write_name(std::string_view n) {
  constexpr std::string_view tail = ".tmp";
  constexpr std::size_t kHex = 8;
  if (n.size() < 1 + 1 + 1 + kHex + tail.size()) return false;
  if (n.front() != '.' || !n.ends_with(tail)) return false;
  const std::size_t dot = n.size() - tail.size() - kHex - 1;
  return n[dot] == '.' && all_of(n.substr(dot + 1, kHex), is_lower_hex);
}

// "{archive}.zip.{6 of 0-9 a-z}", the archive's name not empty.
bool is_archive_name(std::string_view n) {
  constexpr std::string_view zip = ".zip.";
  constexpr std::size_t kRandom = 6;
  if (n.size() < 1 + zip.size() + kRandom) return false;
  return n.substr(n.size() - kRandom - zip.size(), zip.size()) == zip &&
         all_of(n.substr(n.size() - kRandom), is_digit_or_lower);
}

std::int64_t ns_since_epoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Removes the entry `name` of the open folder `dir` when it is a regular file
// (not a link) named as `kind` names its temporaries and last written before
// `limit`.
bool remove_if_stale(int dir, const char* name, TemporaryKind kind, std::int64_t limit) {
  if (!is_temporary_name(name, kind)) return false;
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::int64_t written =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return written < limit && ::unlinkat(dir, name, 0) == 0;
}

// The folders a sweep went through, by device and inode: a bind mount of a
// parent shows it again below itself.
using SweptFolders = std::set<std::pair<dev_t, ino_t>>;

// Deeper than any folder tree a game keeps; each level holds one descriptor.
constexpr int kSweepDepth = 64;

// Takes `fd` (an open folder) over and sweeps it and every real folder below
// it; links are neither followed nor entered.
std::size_t sweep_tree(int fd, TemporaryKind kind, std::int64_t limit, SweptFolders& seen,
                       int depth) {
  struct stat self {};
  if (::fstat(fd, &self) != 0 || !seen.insert({self.st_dev, self.st_ino}).second) {
    ::close(fd);
    return 0;
  }
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(listing)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(listing), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG) {
      if (remove_if_stale(::dirfd(listing), name, kind, limit)) ++removed;
    } else if (type == DT_DIR && depth < kSweepDepth) {
      const int child =
          ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) removed += sweep_tree(child, kind, limit, seen, depth + 1);
    }
  }
  ::closedir(listing);
  return removed;
}

// $TMPDIR when absolute, else /tmp.
std::string system_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

// mkdtemp's six characters after the prefix and "-".
constexpr std::size_t kMkdtempRandom = 6;
// The lock a private folder's owner holds while it lives.
constexpr const char* kPrivateTempLock = ".in-use.lock";

}  // namespace

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  const std::string name = lossy_utf8(target.filename().native());
  return target.parent_path() / ("." + name + "." + uuid_v4_simple().substr(0, 8) + ".tmp");
}

bool is_temporary_name(std::string_view file_name, TemporaryKind kind) {
  return kind == TemporaryKind::AtomicWrite ? is_atomic_write_name(file_name)
                                            : is_archive_name(file_name);
}

std::size_t remove_stale_temporaries(const std::filesystem::path& dir, TemporaryKind kind,
                                     std::chrono::system_clock::time_point before) {
  // Names are looked at and removed relative to the one open folder, so a
  // folder renamed meanwhile cannot send the removal elsewhere.
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return 0;
  const std::int64_t limit = ns_since_epoch(before);
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(listing))
    if (remove_if_stale(::dirfd(listing), e->d_name, kind, limit)) ++removed;
  ::closedir(listing);
  return removed;
}

std::size_t remove_stale_temporaries_below(const std::filesystem::path& dir, TemporaryKind kind,
                                           std::chrono::system_clock::time_point before) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  SweptFolders seen;
  return sweep_tree(fd, kind, ns_since_epoch(before), seen, 0);
}

std::size_t remove_abandoned_private_temp_dirs(std::string_view prefix,
                                               std::chrono::system_clock::time_point before) {
  const std::string lead = std::string(prefix) + "-";
  auto ours = [&lead](std::string_view name) {
    return name.size() == lead.size() + kMkdtempRandom && name.starts_with(lead);
  };
  return remove_abandoned_folders(system_temp_dir(), ours, kPrivateTempLock, Unlocked::Goes,
                                  before);
}

Result<PrivateTempDir> PrivateTempDir::make(std::string_view prefix) {
  std::string pattern = system_temp_dir();
  pattern += "/";
  pattern += prefix;
  pattern += "-XXXXXX";
  // mkdtemp makes the folder rwx------.
  if (!::mkdtemp(pattern.data())) return fail(Error::from_errno(errno));
  std::filesystem::path dir(pattern);
  // Held while the folder lives: the sweep of a later start tells by it a
  // folder of a run that was killed from one still in use.
  auto lock = HeldLock::take(dir / kPrivateTempLock, LockFile::Create);
  if (!lock || !*lock) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return fail(lock ? Error::io("the new folder's lock is taken") : std::move(lock.error()));
  }
  return PrivateTempDir(std::move(dir), std::move(**lock));
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace quarn
