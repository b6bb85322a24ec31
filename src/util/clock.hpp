#pragma once

#include <chrono>
#include <cstdint>

namespace quarn {

// Milliseconds since the Unix epoch, from the system clock: the times the
// program stores and sends to the UI.
inline std::int64_t unix_time_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quarn
