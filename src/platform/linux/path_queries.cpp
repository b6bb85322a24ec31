/*
 * Reads a file's size, reporting failure as a Result instead of an exception.
 */
#include "platform/path_queries.hpp"

namespace quarn {

Result<std::uint64_t> file_size_of(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail(Error(ec));
  return size;
}

}  // namespace quarn
