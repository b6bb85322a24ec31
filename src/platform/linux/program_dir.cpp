/*
 * Reads the /proc/self/exe link to find the running executable's folder, or nullopt on failure.
 */
#include "platform/program_dir.hpp"

namespace quarn {

std::optional<std::filesystem::path> program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

}  // namespace quarn
