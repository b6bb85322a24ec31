/*
 * Maps a regular file read-only and unmaps it when its owner goes; the mapping outlives the
 * descriptor it was made from.
 */
#include "platform/mapped_file.hpp"

#include <sys/mman.h>

#include "platform/fs.hpp"

namespace quarn {

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  auto file = TRY(open_regular(path));
  auto info = TRY(file.info());
  // mmap refuses a length of 0, so an empty file becomes a null pointer.
  if (info.size == 0) return MappedFile(nullptr, 0);
  void* data = ::mmap(nullptr, info.size, PROT_READ, MAP_PRIVATE, file.native(), 0);
  if (data == MAP_FAILED) return fail(Error::from_errno(errno));
  return MappedFile(data, info.size);
}

MappedFile::MappedFile(MappedFile&& o) noexcept : data_(o.data_), size_(o.size_) {
  o.data_ = nullptr;
  o.size_ = 0;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(data_, size_);
}

}  // namespace quarn
