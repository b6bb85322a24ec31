#pragma once

#include <cstdint>

namespace quarn {

// The total physical memory in bytes as the operating system reports it, or
// 0 when it cannot say. Asked afresh on every call.
std::uint64_t total_memory_bytes();

}  // namespace quarn
