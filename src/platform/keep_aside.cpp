#include "platform/keep_aside.hpp"

#include <chrono>
#include <string>

#include "platform/fs.hpp"

namespace quarn {

std::filesystem::path keep_aside(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Never replace an earlier copy: one made in the same millisecond moves on
  // to the next free number.
  for (long long n = ms; n < ms + 1000; ++n) {
    std::filesystem::path copy = file;
    copy += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) continue;
    if (!write_atomic(copy, *bytes, Durability::Record)) return {};
    return copy;
  }
  return {};
}

}  // namespace quarn
