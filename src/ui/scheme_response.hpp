#pragma once
// What the window's custom schemes answer to one request, worked out away
// from the webview so it can be tested without a window.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

// A stretch of a file given as a response body, which the sender pulls in
// slices, so that no answer is read into memory whole however large the
// file or the range asked for. One reader at a time, on any thread; reads
// block on the disk.
class FileBody {
 public:
  static constexpr std::size_t kSlice = 256 << 10;

  // Opens `file` for the `length` bytes from `first`; an Io error ("cannot
  // open …") when it can't be opened.
  static Result<std::shared_ptr<FileBody>> open(const std::filesystem::path& file,
                                                std::uint64_t first, std::uint64_t length);

  std::uint64_t size() const { return length_; }
  // Copies the next at most min(max, kSlice) bytes to `out`: 0 once the
  // stretch has been read, an Io error ("short read of …") when the file
  // ends before it.
  Result<std::size_t> read(char* out, std::size_t max);

 private:
  FileBody(std::filesystem::path file, FileHandle in, std::uint64_t length)
      : file_(std::move(file)), in_(std::move(in)), length_(length), left_(length) {}
  std::filesystem::path file_;
  FileHandle in_;
  std::uint64_t length_;
  std::uint64_t left_;
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                // the body, unless `file` is set
  std::shared_ptr<FileBody> file;  // a body streamed from a file

  const std::string* header(std::string_view name) const;
  std::uint64_t content_length() const { return file ? file->size() : body.size(); }
};

// The content type a file's extension implies ("application/octet-stream"
// for one we don't know).
std::string_view content_type_for(std::string_view path);

SchemeResponse status_response(int status, std::string_view text);

}  // namespace quarn
