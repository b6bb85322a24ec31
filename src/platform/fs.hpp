#pragma once
// Files as the program reads and writes them: one handle type for an open
// file, what lies at a path, and whole-file reads and writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

enum class FileKind { Regular, Directory, Symlink, Other };

struct FileInfo {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;   // since the Unix epoch
  std::uint32_t permissions = 0;  // the permission bits
  // Together they name the file itself, whatever path reaches it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool is_regular() const { return kind == FileKind::Regular; }
  bool is_directory() const { return kind == FileKind::Directory; }
  // 0 before 1970.
  std::int64_t modified_ms() const { return modified_ns < 0 ? 0 : modified_ns / 1'000'000; }
  bool same_file(const FileInfo& o) const { return device == o.device && inode == o.inode; }
};

// Whether a link at the path itself is followed.
enum class Links { Follow, NoFollow };

// One open file, closed when dropped. Move-only; every call may block on the
// disk, none on a FIFO or device opened with `no_block`.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Up to `size` bytes; 0 at the end of the file.
  Result<std::size_t> read(char* data, std::size_t size);
  // Up to `size` bytes at `offset`, the handle's own position left as it is;
  // 0 at the end of the file.
  Result<std::size_t> read_at(std::uint64_t offset, char* data, std::size_t size) const;
  // All of `bytes`, retrying short writes.
  Status write_all(std::string_view bytes);
  Status seek(std::uint64_t offset);
  // What the handle has open (a link already resolved).
  Result<FileInfo> info() const;
  // Flushes the content to the disk.
  Status sync();
  // Closes now, reporting what closing reports (a late write error).
  Status close();

  // The platform's own descriptor, for the platform code.
  int native() const { return fd_; }
  static FileHandle adopt(int fd) {
    FileHandle h;
    h.fd_ = fd;
    return h;
  }
  // Hands the descriptor over to the caller, who closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct ReadOptions {
  // Opening a FIFO or device never waits for a writer; reads from one fail
  // at once instead of waiting.
  bool no_block = false;
  // A link at the path itself is refused with "not a regular file".
  Links links = Links::Follow;
};

Result<FileHandle> open_for_read(const std::filesystem::path& path, ReadOptions options = {});
// A regular file opened for reading without ever waiting on it: a FIFO,
// device or socket at the path is refused ("not a regular file").
Result<FileHandle> open_regular(const std::filesystem::path& path, Links links = Links::Follow);
// The regular file `relative` below the folder `root`, reached without
// following a link at any of its names: a link anywhere below `root` is
// refused, so the file lies inside `root` whatever the links there say.
// `root` itself is taken as it is (a link to it is the player's own choice).
// `relative` holds plain names only.
Result<FileHandle> open_regular_below(const std::filesystem::path& root,
                                      const std::filesystem::path& relative);
// A folder opened once for a walk below it, which then reaches every name
// from this descriptor (the *_below calls that take it): a folder on the
// way swapped for a link since, or the folder's own path pointed elsewhere,
// changes nothing of what the walk reads. A link at `path` itself is
// followed (the folder is the player's own choice).
Result<FileHandle> open_folder(const std::filesystem::path& path);
// open_regular_below from a folder already open.
Result<FileHandle> open_regular_below(const FileHandle& root,
                                      const std::filesystem::path& relative);
// The folder `relative` below `root` (`root` itself, opened anew, for an
// empty path), reached without following a link at any of its names.
Result<FileHandle> open_folder_below(const FileHandle& root, const std::filesystem::path& relative);
// A new file that must not exist yet (rw-r--r--).
Result<FileHandle> create_new_file(const std::filesystem::path& path);
// Creates or empties the file, with `permissions` for a new one.
Result<FileHandle> create_or_truncate(const std::filesystem::path& path,
                                      std::uint32_t permissions = 0644);

// What is at `path`; Io when nothing is.
Result<FileInfo> file_info(const std::filesystem::path& path, Links links = Links::Follow);
// For each path, the size file_info(path) would give (a link followed), or
// none where it would fail: the check of thousands of files before a launch,
// without a path object per file. Blocks on the disk.
std::vector<std::optional<std::uint64_t>> file_sizes(std::span<const std::string_view> paths);
struct DirEntry {
  std::string name;
  FileInfo info;  // of the entry itself: a link is a Symlink
};
// The entries of the folder `relative` below `root`, reached as
// open_regular_below reaches a file; Io when a name on the way is a link.
Result<std::vector<DirEntry>> list_dir_below(const std::filesystem::path& root,
                                             const std::filesystem::path& relative);
// Makes one folder (rwxr-xr-x); false when something is already there.
Result<bool> make_new_dir(const std::filesystem::path& path);

// How much a whole-file write may cost to survive a crash of the machine.
enum class Durability {
  // What a player would lose: settings, instance records, accounts, the
  // sealed store. The data and the folder entry (and those of any folders
  // the write made) reach the disk before the write returns.
  Record,
  // What is checked by size or digest, or fetched again when unreadable:
  // caches and downloaded documents. Atomic, but not flushed.
  Cache,
};

// Replaces the file at `target` with exactly `bytes`: the data goes to
// ".{name}.{8 hex}.tmp" beside it and is renamed over the target, so a reader
// (or a crash) sees the old file or the new one whole. Creates missing
// parent folders.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes,
                    Durability durability);

// A cache file: leaves the file untouched (same file, same times) when it
// already holds `bytes`, which costs one read of it; otherwise as
// write_atomic in the Cache class.
Status write_cache_file(const std::filesystem::path& target, std::string_view bytes);

// What read_file holds at most unless told otherwise: far above any record
// the program keeps (settings, instances, accounts, the sealed store) or any
// version document or manifest it caches, which are kilobytes to a few
// megabytes.
inline constexpr std::uint64_t kRecordReadCap = std::uint64_t{16} << 20;

// Up to `limit` bytes from the handle's position; fewer only at the end of
// the file. Memory stays within `limit` whatever the file claims to hold.
Result<std::string> read_up_to(FileHandle& file, std::uint64_t limit);

// The whole regular file, or Io: a FIFO, device or socket is refused without
// waiting on it, and so is a file holding more than `max_bytes`, counted as
// it is read (a file that grows, or whose size its folder entry does not
// tell).
Result<std::string> read_file(const std::filesystem::path& path,
                              std::uint64_t max_bytes = kRecordReadCap);

// The SHA-1 of a regular file's content in lower-case hex, read through one
// 256 KiB buffer; a FIFO or device is refused as read_file refuses it.
Result<std::string> sha1_file(const std::filesystem::path& path);

}  // namespace quarn
