/*
 * Weighs a planned write against the free space less the spare, wording a refusal in whole MiB.
 */
#include "platform/disk_space.hpp"

#include <fmt/format.h>

namespace quarn {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::uint64_t mib_up(std::uint64_t bytes) {
  return bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0);
}

}  // namespace

Status check_disk_room(std::uint64_t bytes, std::uint64_t free_bytes, std::string_view what) {
  // Compared before subtracting, since the unsigned difference would wrap: 100 MiB free gives a
  // room of 0.
  const std::uint64_t room = free_bytes > kSpareDiskBytes ? free_bytes - kSpareDiskBytes : 0;
  if (bytes <= room) return ok();
  return fail(Error::msg(fmt::format("{} need {} MiB, more than the {} MiB free on the disk.", what,
                                     mib_up(bytes), free_bytes / kMiB)));
}

}  // namespace quarn
