/*
 * Connects to a Unix socket of the same user and exchanges bytes with it under a deadline.
 * connect_own checks the owner, connects, checks the peer and only then makes the socket
 * non-blocking; read_exact relies on that last step, for without it recv could wait past the
 * deadline.
 */
#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/socket_wait.hpp"

namespace quarn {

LocalSocket::~LocalSocket() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<LocalSocket>> LocalSocket::connect_own(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail(Error::from_errno(errno));
  // lstat does not follow links, so a link to a socket is refused too.
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
    return fail(Error::io("the socket does not belong to this user"));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& p = path.native();
  // The copy includes the final NUL: with Linux's 108 bytes, a path of 107 fits and one of 108
  // does not.
  if (p.size() >= sizeof addr.sun_path) return fail(Error::io("socket path too long"));
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(Error::from_errno(errno));
  std::unique_ptr<LocalSocket> s(new LocalSocket(fd));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail(Error::from_errno(errno));
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return fail(Error::from_errno(errno));
  // The path may have come to name another socket since lstat, so the peer itself is checked as
  // well.
  if (cred.uid != ::getuid()) return fail(Error::io("the socket's peer is another user"));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return s;
}

Status LocalSocket::write_all(std::string_view bytes, Deadline deadline) {
  return linux_socket::send_all(fd_, bytes, deadline);
}

Status LocalSocket::read_exact(char* out, std::size_t n, Deadline deadline) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd_, out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) return fail(Error::io("early eof"));
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(Error::from_errno(errno));
    // Reached only once nothing is waiting, so data already there is still read after the
    // deadline.
    int w = linux_socket::wait_ready(fd_, POLLIN, deadline);
    if (w == 0) return fail(Error::io("timed out"));
    if (w < 0) return fail(Error::from_errno(errno));
  }
  return ok();
}

std::filesystem::path local_ipc_dir() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "/tmp";
}

}  // namespace quarn
