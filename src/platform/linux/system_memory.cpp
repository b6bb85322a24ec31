/*
 * Gives total RAM in bytes, scaling sysinfo's count by its unit; 0 means failure.
 */
#include "platform/system_memory.hpp"

#include <sys/sysinfo.h>

namespace quarn {

std::uint64_t total_memory_bytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

}  // namespace quarn
