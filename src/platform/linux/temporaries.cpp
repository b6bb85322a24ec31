#include "platform/temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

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
  const int fd = ::dirfd(listing);
  const std::int64_t limit = ns_since_epoch(before);
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(listing)) {
    if (!is_temporary_name(e->d_name, kind)) continue;
    struct stat st {};
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::int64_t written =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (written >= limit) continue;
    if (::unlinkat(fd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

Result<PrivateTempDir> PrivateTempDir::make(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = tmp && *tmp == '/' ? tmp : "/tmp";
  pattern += "/";
  pattern += prefix;
  pattern += "-XXXXXX";
  // mkdtemp makes the folder rwx------.
  if (!::mkdtemp(pattern.data())) return fail(Error::from_errno(errno));
  return PrivateTempDir(std::filesystem::path(pattern));
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace quarn
