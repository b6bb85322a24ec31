#pragma once
// Waiting for a state another thread or process brings about.

#include <chrono>
#include <thread>

namespace quarn::testing {

// Far longer than anything a test waits for takes on a loaded machine: it
// only keeps a program that never gets there from hanging the run, and is no
// bound that any behaviour promises.
inline constexpr std::chrono::milliseconds kPatience{std::chrono::seconds(60)};

// Looks at `reached` every few milliseconds until it holds (true) or `limit`
// has passed (false).
template <class Pred>
bool wait_until(Pred reached, std::chrono::milliseconds limit = kPatience) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!reached()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quarn::testing
