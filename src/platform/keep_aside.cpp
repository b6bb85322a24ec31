/*
 * Saves the present bytes of a file beside it before its owner writes over it.
 * keep_unreadable_aside decides whether a copy is needed and has keep_aside make it; the empty
 * path that keep_aside gives on failure becomes the error that stops the write.
 */
#include "platform/keep_aside.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "platform/fs.hpp"
#include "util/text.hpp"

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
    // At 1700000000000 ms, "a.json" is kept as "a.json.corrupt-1700000000000".
    copy += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    // symlink_status doesn't follow links, so even a dangling link counts as a taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) continue;
    if (!write_atomic(copy, *bytes, Durability::Record)) return {};
    return copy;
  }
  return {};
}

Status keep_unreadable_aside(const std::filesystem::path& file,
                             const std::function<bool(std::string_view text)>& readable) {
  if (!file_info(file)) return ok();
  auto text = read_file(file);
  if (text && readable(*text)) return ok();
  if (!keep_aside(file).empty()) return ok();
  return fail(
      Error::io(fmt::format("couldn't keep a copy of {} before replacing it", path_text(file))));
}

}  // namespace quarn
