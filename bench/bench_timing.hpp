#pragma once
// Timing a piece of work the way the benchmarks report it: one warm-up run,
// then the best and the median of the rest.

#include <algorithm>
#include <chrono>
#include <vector>

namespace quarn::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Timing {
  double best, median;
};

template <class F>
Timing time_it(F&& fn, int runs = 15) {
  fn();  // warm the page cache
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    auto t = Clock::now();
    fn();
    ms.push_back(ms_since(t));
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace quarn::bench
