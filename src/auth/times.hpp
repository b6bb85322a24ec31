#pragma once
// Moments of sign-in: UTC milliseconds since the Unix epoch. Lifetimes come
// from servers, so every sum saturates instead of overflowing.

#include <cstdint>

#include "util/clock.hpp"

namespace quarn {

// base_ms + seconds × 1000, held inside the 64-bit range.
std::int64_t add_seconds_ms(std::int64_t base_ms, std::int64_t seconds);
std::int64_t add_seconds_ms(std::int64_t base_ms, std::uint64_t seconds);

}  // namespace quarn
