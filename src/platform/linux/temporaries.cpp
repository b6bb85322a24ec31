#include "platform/temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/file_lock.hpp"
#include "platform/folders.hpp"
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
constexpr std::size_t kArchiveRandom = 6;
bool is_archive_name(std::string_view n) {
  constexpr std::string_view zip = ".zip.";
  if (n.size() < 1 + zip.size() + kArchiveRandom) return false;
  return n.substr(n.size() - kArchiveRandom - zip.size(), zip.size()) == zip &&
         all_of(n.substr(n.size() - kArchiveRandom), is_digit_or_lower);
}

// The name of the file a temporary of `kind` named `n` stands for.
std::string_view target_of(std::string_view n, TemporaryKind kind) {
  if (kind == TemporaryKind::Archive) return n.substr(0, n.size() - kArchiveRandom - 1);
  return n.substr(1, n.size() - 1 - (1 + 8 + 4));
}

// The names of the temporaries this process's writers are filling, each
// random enough to be told by its name alone, wherever it lies.
class LiveNames {
 public:
  void add(const std::string& name) {
    std::lock_guard lock(m_);
    names_.insert(name);
  }
  void remove(const std::string& name) {
    std::lock_guard lock(m_);
    if (auto it = names_.find(name); it != names_.end()) names_.erase(it);
  }
  bool holds(std::string_view name) const {
    std::lock_guard lock(m_);
    return names_.contains(std::string(name));
  }

 private:
  mutable std::mutex m_;
  std::multiset<std::string> names_;
};

LiveNames& live_names() {
  static LiveNames names;
  return names;
}

bool live_in_this_process(std::string_view n, TemporaryKind kind) {
  return kind == TemporaryKind::AtomicWrite && live_names().holds(n);
}

std::int64_t ns_since_epoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Removes the entry `name` of the open folder `dir`, which `folder` names
// below the swept one, when it is a regular file (not a link) named as
// `kind` names its temporaries, stands for a file the program writes there,
// is no temporary of this process and was last written before `limit`.
bool remove_if_stale(int dir, const char* name, TemporaryKind kind, std::int64_t limit,
                     std::string_view folder, const TemporaryPlaces* places) {
  if (!is_temporary_name(name, kind) || live_in_this_process(name, kind)) return false;
  if (places && !places->writes(folder, target_of(name, kind))) return false;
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

struct TreeSweep {
  TemporaryKind kind;
  std::int64_t limit;
  const TemporaryPlaces& places;
  SweptFolders seen;
};

std::string below(std::string_view folder, const char* name) {
  return folder.empty() ? std::string(name) : std::string(folder) + "/" + name;
}

// Takes `fd` (an open folder, `folder` below the swept one) over and sweeps
// it and every real folder below it that the places enter; links are
// neither followed nor entered.
std::size_t sweep_tree(int fd, std::string_view folder, TreeSweep& sweep, int depth) {
  struct stat self {};
  if (::fstat(fd, &self) != 0 || !sweep.seen.insert({self.st_dev, self.st_ino}).second) {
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
      if (remove_if_stale(::dirfd(listing), name, sweep.kind, sweep.limit, folder, &sweep.places))
        ++removed;
    } else if (type == DT_DIR && depth < kSweepDepth) {
      const std::string child_folder = below(folder, name);
      if (!sweep.places.enters(child_folder)) continue;
      const int child =
          ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) removed += sweep_tree(child, child_folder, sweep, depth + 1);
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
// Fresh names tried when another folder holds the one mkdtemp chose.
constexpr int kNamingAttempts = 16;

// `n` characters of the kind mkdtemp chooses (0-9, A-Z, a-z).
std::string random_name_characters(std::size_t n) {
  static constexpr std::string_view kChars =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string bytes(n, '\0');
  secure_random(bytes.data(), n);
  for (char& c : bytes) c = kChars[static_cast<unsigned char>(c) % kChars.size()];
  return bytes;
}

}  // namespace

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  const std::string name = lossy_utf8(target.filename().native());
  return target.parent_path() / ("." + name + "." + uuid_v4_simple().substr(0, 8) + ".tmp");
}

LiveTemporary::LiveTemporary(const std::filesystem::path& target) : target_(target) {
  renew();
}

LiveTemporary::~LiveTemporary() {
  if (!path_.empty()) live_names().remove(path_.filename());
}

void LiveTemporary::renew() {
  std::filesystem::path next = temporary_beside(target_);
  live_names().add(next.filename());
  if (!path_.empty()) live_names().remove(path_.filename());
  path_ = std::move(next);
}

std::chrono::system_clock::time_point file_clock_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

bool is_temporary_name(std::string_view file_name, TemporaryKind kind) {
  return kind == TemporaryKind::AtomicWrite ? is_atomic_write_name(file_name)
                                            : is_archive_name(file_name);
}

TemporaryPlaces TemporaryPlaces::everywhere() {
  return {[](std::string_view) { return true; },
          [](std::string_view, std::string_view) { return true; }};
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
    if (remove_if_stale(::dirfd(listing), e->d_name, kind, limit, "", nullptr)) ++removed;
  ::closedir(listing);
  return removed;
}

std::size_t remove_stale_temporaries_below(const std::filesystem::path& dir, TemporaryKind kind,
                                           std::chrono::system_clock::time_point before,
                                           const TemporaryPlaces& places, Links top) {
  const int follow = top == Links::Follow ? 0 : O_NOFOLLOW;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
  if (fd < 0) return 0;
  TreeSweep sweep{kind, ns_since_epoch(before), places, {}};
  return sweep_tree(fd, "", sweep, 0);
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
  return make(prefix, {});
}

// The folder is made under a name no sweep takes ("{prefix}.{6}") and given
// its own only once its lock is held. Made under its own name, a start of
// another copy of the program beginning just after would find it older than
// itself and its lock not yet taken (or not yet there), and remove it from
// under the scan that is setting it up.
Result<PrivateTempDir> PrivateTempDir::make(std::string_view prefix,
                                            const std::function<void()>& made) {
  const std::string base = system_temp_dir() + "/" + std::string(prefix);
  std::string staging = base + ".XXXXXX";
  // mkdtemp makes the folder rwx------.
  if (!::mkdtemp(staging.data())) return fail(Error::from_errno(errno));
  if (made) made();
  // Held while the folder lives: the sweep of a later start tells by it a
  // folder of a run that was killed from one still in use.
  auto lock = HeldLock::take(std::filesystem::path(staging) / kPrivateTempLock, LockFile::Create);
  if (!lock || !*lock) {
    (void)remove_tree(staging);
    return fail(lock ? Error::io("the new folder's lock is taken") : std::move(lock.error()));
  }
  std::string suffix = staging.substr(staging.size() - kMkdtempRandom);
  for (int attempt = 0;; ++attempt) {
    const std::string named = base + "-" + suffix;
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0)
      return PrivateTempDir(named, std::move(**lock));
    const int err = errno;
    if (err != EEXIST || attempt == kNamingAttempts) {
      (void)remove_tree(staging);
      return fail(Error::from_errno(err));
    }
    suffix = random_name_characters(kMkdtempRandom);
  }
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  (void)remove_tree(path_);
}

}  // namespace quarn
