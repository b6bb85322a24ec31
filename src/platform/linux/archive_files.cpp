/*
 * Connects the zip reader and writer to files on disk. Reading goes through one descriptor that is
 * checked to be a regular file when opened. Writing goes to a temporary beside the target, which
 * commit renames into place, so the target's old content stays until the new archive is complete.
 * begin must come before write and seek; rollback, which the destructor also runs, drops whatever
 * was not committed.
 */
#include "platform/archive_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/temporaries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Error not_an_archive_file(const fs::path& path) {
  return Error::io(path_text(path) + " is not a regular file");
}

class OpenedArchive final : public ArchiveBytes {
 public:
  // The size is the one measured at opening; it is not measured again if the file changes later.
  OpenedArchive(FileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  Result<std::size_t> read_at(std::uint64_t offset, char* data, std::size_t size) const override {
    return file_.read_at(offset, data, size);
  }

 private:
  FileHandle file_;
  std::uint64_t size_;
};

// A new archive, written into a temporary of ours beside its target: a run
// killed while it writes leaves what the start's sweep removes.
class PlacedArchive final : public ArchiveOutput {
 public:
  explicit PlacedArchive(fs::path target) : target_(std::move(target)) {}
  ~PlacedArchive() override { rollback(); }

  Status begin() override {
    // A second begin drops the unfinished temporary of the first.
    rollback();
    // A fresh name each try: two writers of one target never share a file.
    LiveTemporary live(target_);
    for (int tries = 0;; ++tries) {
      if (tries > 0) live.renew();
      const int fd = ::open(live.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file_ = FileHandle::adopt(fd);
        break;
      }
      // Only a name clash is tried again. The test fails first at tries = 17, so at most 18 names
      // are tried.
      if (errno != EEXIST || tries > 16) return fail(Error::from_errno(errno));
    }
    // Stored only once the file is ours, so that rollback can't unlink a file another writer
    // created under that name.
    temporary_.emplace(std::move(live));
    position_ = 0;
    return ok();
  }
  Status write(std::string_view bytes) override {
    TRY(file_.write_all(bytes));
    position_ += bytes.size();
    return ok();
  }
  Status seek(std::uint64_t offset) override {
    TRY(file_.seek(offset));
    // After 100 bytes, seek(10) and a write of 4 bytes leave the position at 14, not 104.
    position_ = offset;
    return ok();
  }
  std::uint64_t position() const override { return position_; }
  Status commit() override {
    if (!temporary_) return fail(Error::io("the archive was never begun"));
    // Closed before the rename, so that a write error reported only at close leaves the target
    // untouched.
    Status done = file_.close();
    if (done && ::rename(temporary_->path().c_str(), target_.c_str()) != 0)
      done = fail(Error::from_errno(errno));
    if (!done) {
      rollback();
      return done;
    }
    // The temporary's name is gone after the rename; forgetting it leaves the destructor's
    // rollback nothing to unlink.
    temporary_.reset();
    return ok();
  }
  void rollback() override {
    file_ = FileHandle();
    if (temporary_) ::unlink(temporary_->path().c_str());
    temporary_.reset();
  }
  Status remove_target() override {
    // A target that isn't there counts as removed.
    if (::unlink(target_.c_str()) != 0 && errno != ENOENT) return fail(Error::from_errno(errno));
    return ok();
  }

 private:
  fs::path target_;
  std::optional<LiveTemporary> temporary_;  // while begun
  FileHandle file_;
  std::uint64_t position_ = 0;
};

}  // namespace

Result<std::unique_ptr<ArchiveBytes>> open_archive_bytes(const fs::path& path, Links links) {
  // Never waits: a FIFO opens at once without a writer, and is refused below.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == Links::NoFollow) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // With O_NOFOLLOW, a link as the last part of the path gives ELOOP, reported here like any
    // other thing that is not a regular file.
    if (errno == ELOOP && links == Links::NoFollow) return fail(not_an_archive_file(path));
    return fail(Error::from_errno(errno));
  }
  FileHandle file = FileHandle::adopt(fd);
  auto info = TRY(file.info());
  if (!info.is_regular()) return fail(not_an_archive_file(path));
  return std::unique_ptr<ArchiveBytes>(std::make_unique<OpenedArchive>(std::move(file), info.size));
}

Result<ZipReader> open_archive(const fs::path& path, Links links) {
  return ZipReader::open(TRY(open_archive_bytes(path, links)));
}

Result<ZipWriter> create_archive(const fs::path& target) {
  return ZipWriter::create(std::make_unique<PlacedArchive>(target));
}

}  // namespace quarn
