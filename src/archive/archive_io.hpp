#pragma once
// Where an archive's bytes come from and where a new archive's go. The
// archive readers and writers (zip_reader.hpp, zip_write.hpp) open no files:
// the platform layer opens an archive once, as the regular file it must be,
// and hands the reader that open file; a writer is handed the file it fills
// and puts in place (platform/archive_files.hpp).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// An opened archive, read at offsets. Its length is fixed when it is opened:
// a file that grows or shrinks after that reads as what it held then, up to
// where it ends.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Up to `size` bytes at `offset`; fewer only at the end of the file.
  virtual Result<std::size_t> read_at(std::uint64_t offset, char* data, std::size_t size) const = 0;
};

// A new archive's file: written whole beside its target, then put in its
// place, so the target never holds a partial archive.
class ArchiveOutput {
 public:
  virtual ~ArchiveOutput() = default;
  // Starts the new file, empty, writing at its start.
  virtual Status begin() = 0;
  virtual Status write(std::string_view bytes) = 0;
  virtual Status seek(std::uint64_t offset) = 0;
  virtual std::uint64_t position() const = 0;
  // The new file, complete, replaces the target.
  virtual Status commit() = 0;
  // The new file goes; the target stays as it was.
  virtual void rollback() = 0;
  // An archive finished without entries leaves no file: the target goes.
  virtual Status remove_target() = 0;
};

}  // namespace quarn
