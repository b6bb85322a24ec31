#pragma once
// A stream connection to a local server of the same user (the Discord
// client's IPC socket), with deadlines on every read and write.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

class LocalSocket {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  ~LocalSocket();
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  // Connects only to a socket file owned by the current user whose peer runs
  // as the current user too, so a socket planted by someone else in a shared
  // folder is never talked to.
  static Result<std::unique_ptr<LocalSocket>> connect_own(const std::filesystem::path& path);

  // Io errors: "timed out", "write zero", "early eof", the system's text.
  Status write_all(std::string_view bytes, Deadline deadline);
  Status read_exact(char* out, std::size_t n, Deadline deadline);

 private:
  explicit LocalSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The folders where local IPC sockets of desktop programs live: the first
// that is set of XDG_RUNTIME_DIR, TMPDIR, TMP, TEMP, else /tmp.
std::filesystem::path local_ipc_dir();

}  // namespace quarn
