#pragma once
// Waiting on and writing to a non-blocking socket until a deadline, for the
// stream sockets of the platform layer (local and TCP).

#include <chrono>
#include <string_view>

#include "util/error.hpp"

namespace quarn::linux_socket {

using Deadline = std::chrono::steady_clock::time_point;

// 1 when ready, 0 when the deadline passed first, -1 with errno set.
int wait_ready(int fd, short events, Deadline deadline);

// Writes every byte, waiting while the socket is full; "timed out" at the
// deadline. Never raises SIGPIPE.
Status send_all(int fd, std::string_view bytes, Deadline deadline);

}  // namespace quarn::linux_socket
