#pragma once
// A regular file's bytes as one read-only view, mapped rather than read, for
// a check that needs the whole file at once.

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

class MappedFile {
 public:
  // Io when the path is no regular file or cannot be mapped. An empty file
  // gives an empty view.
  static Result<MappedFile> open(const std::filesystem::path& path);
  MappedFile(MappedFile&& o) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quarn
