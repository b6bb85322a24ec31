/*
 * Both functions share one absolute deadline, so repeated waits and interrupted calls never extend
 * the total time. Sending is tried first and waiting happens only when the socket is full, so no
 * wait is spent while bytes are moving.
 */
#include "platform/linux/socket_wait.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace quarn::linux_socket {

int wait_ready(int fd, short events, Deadline deadline) {
  while (true) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero()) return 0;
    // Rounded up, so a wait never wakes just short of the deadline and spins.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(ms));
    if (r < 0 && errno == EINTR) continue;
    // Errors and hang-ups also count as ready, since poll reports them unasked; the caller's next
    // socket call then brings out the actual error.
    if (r != 0) return r < 0 ? -1 : 1;
  }
}

Status send_all(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return fail(Error::io("write zero"));
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(Error::from_errno(errno));
    int r = wait_ready(fd, POLLOUT, deadline);
    if (r == 0) return fail(Error::io("timed out"));
    if (r < 0) return fail(Error::from_errno(errno));
  }
  return ok();
}

}  // namespace quarn::linux_socket
