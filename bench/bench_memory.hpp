#pragma once
// The benchmark process's own memory, from /proc/self: its resident set now
// and at its peak, and a fresh start of that peak.

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace quarn::bench {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long status_kib(std::string_view key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

// Starts the peak over from the present resident set (Linux 4.0 and later).
inline bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace quarn::bench
