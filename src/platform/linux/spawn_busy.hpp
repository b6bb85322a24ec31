#pragma once

// Starting a program that was written a moment ago can fail with "text file
// busy" while nothing is wrong with it: a child that another thread is
// starting holds, until its own exec, a copy of every descriptor open at that
// moment, the one that wrote the file included. The copy goes away within
// milliseconds, so the start is tried again for a while before it counts.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace quarn {

template <class Spawn>
int spawn_past_busy_text(Spawn&& spawn) {
  auto pause = std::chrono::milliseconds(1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (true) {
    int result = spawn();
    if (result != ETXTBSY || std::chrono::steady_clock::now() >= give_up) return result;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace quarn
