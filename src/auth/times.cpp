/*
 * Adds a lifetime in seconds to a moment in milliseconds, stopping at the ends of the 64-bit
 * range.
 */
#include "auth/times.hpp"

#include <chrono>
#include <limits>

namespace quarn {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
}  // namespace

std::int64_t add_seconds_ms(std::int64_t base_ms, std::int64_t seconds) {
  std::int64_t ms = 0;
  if (__builtin_mul_overflow(seconds, std::int64_t{1000}, &ms)) ms = seconds < 0 ? kMin : kMax;
  std::int64_t out = 0;
  // A sum overflows only when both parts have the same sign, so the sign of `ms` tells which end
  // was passed.
  if (__builtin_add_overflow(base_ms, ms, &out)) out = ms < 0 ? kMin : kMax;
  return out;
}

std::int64_t add_seconds_ms(std::int64_t base_ms, std::uint64_t seconds) {
  if (seconds > static_cast<std::uint64_t>(kMax)) return add_seconds_ms(base_ms, kMax);
  return add_seconds_ms(base_ms, static_cast<std::int64_t>(seconds));
}

}  // namespace quarn
