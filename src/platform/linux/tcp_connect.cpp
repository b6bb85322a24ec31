/*
 * Opens TCP connections and reads and writes them under a deadline. The addresses are tried one
 * after another in the given order, all against the same deadline, and the first that connects
 * becomes a stream owning its descriptor. Sockets are non-blocking throughout, so connecting,
 * reading and writing each attempt the call and wait for readiness only when it cannot finish at
 * once.
 */
#include "platform/tcp_connect.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/socket_wait.hpp"

namespace quarn {

struct TcpStreamAccess {
  static std::unique_ptr<TcpStream> adopt(int fd) {
    return std::unique_ptr<TcpStream>(new TcpStream(fd));
  }
};

namespace {

socklen_t ip_socket_address(const IpAddress& ip, std::uint16_t port, sockaddr_storage& out) {
  // Clears the fields not set below, among them the IPv6 scope and flow label.
  std::memset(&out, 0, sizeof out);
  if (ip.family == IpAddress::Family::V4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    std::memcpy(&in->sin_addr, ip.bytes.data(), 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  std::memcpy(&in6->sin6_addr, ip.bytes.data(), 16);
  return sizeof(sockaddr_in6);
}

// The fd of a connected socket, or -1 with the attempt's errno in `err`
// (0 when the deadline passed).
int connect_one(const IpAddress& ip, std::uint16_t port, TcpStream::Deadline deadline, int& err) {
  sockaddr_storage addr;
  socklen_t len = ip_socket_address(ip, port, addr);
  int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
  // A non-blocking connect normally reports EINPROGRESS and finishes in the background; the socket
  // turns writable once the attempt has ended.
  if (r != 0 && errno == EINPROGRESS) {
    int ready = linux_socket::wait_ready(fd, POLLOUT, deadline);
    if (ready <= 0) {
      err = ready == 0 ? 0 : errno;
      ::close(fd);
      return -1;
    }
    socklen_t elen = sizeof err;
    // Writable means only that the attempt ended, not that it succeeded; SO_ERROR holds the
    // outcome, 0 for connected or an errno such as ECONNREFUSED.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0) err = errno;
    r = err == 0 ? 0 : -1;
  } else if (r != 0) {
    err = errno;
  }
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  // The request and the ping are small writes that should leave at once.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

TcpStream::~TcpStream() {
  if (fd_ >= 0) ::close(fd_);
}

Status TcpStream::write_all(std::string_view bytes, Deadline deadline) {
  return linux_socket::send_all(fd_, bytes, deadline);
}

Result<std::size_t> TcpStream::read_some(char* out, std::size_t n, Deadline deadline) {
  while (true) {
    ssize_t got = ::recv(fd_, out, n, 0);
    // Zero is returned as a success: the peer has closed its side, or the caller asked for no
    // bytes.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(Error::from_errno(errno));
    int r = linux_socket::wait_ready(fd_, POLLIN, deadline);
    if (r == 0) return fail(Error::io("timed out"));
    if (r < 0) return fail(Error::from_errno(errno));
  }
}

std::expected<std::unique_ptr<TcpStream>, ConnectFailure> tcp_connect(
    std::span<const IpAddress> addresses, std::uint16_t port, TcpStream::Deadline deadline) {
  int last_err = -1;
  for (const IpAddress& ip : addresses) {
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(ConnectFailure::TimedOut);
    int err = 0;
    int fd = connect_one(ip, port, deadline, err);
    if (fd >= 0) return TcpStreamAccess::adopt(fd);
    // An err of 0 means the shared deadline ran out, so the remaining addresses have no time left
    // either.
    if (err == 0) return std::unexpected(ConnectFailure::TimedOut);
    last_err = err;
  }
  // The last address tried decides: refused then unreachable gives Unreachable, the reverse gives
  // Refused. An empty list leaves -1 and gives Unreachable.
  return std::unexpected(last_err == ECONNREFUSED ? ConnectFailure::Refused
                                                  : ConnectFailure::Unreachable);
}

}  // namespace quarn
