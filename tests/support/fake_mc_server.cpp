/*
 * Plays a Minecraft server for status queries over TCP, misbehaving as its script says. An accept
 * thread starts one worker per connection, which reads the two opening packets, sends the status
 * and echoes the ping. Requests, pings and descriptors are shared under one mutex, and a condition
 * variable lets the destructor cut pauses short. Two further helpers provide a port that refuses
 * connections and a listener whose queue is full.
 */
#include "support/fake_mc_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace quarn::testing {

namespace {

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02 and 2,000,000 becomes 80 89 7A.
void put_varint(std::string& out, std::uint32_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// The length in front counts the id byte and the body but not itself, hence the + 1.
std::string packet(std::uint8_t id, const std::string& body) {
  std::string out;
  put_varint(out, static_cast<std::uint32_t>(body.size() + 1));
  out += static_cast<char>(id);
  return out + body;
}

// The announced length is separate from the text, so a fault can promise bytes that never come.
std::string status_body(const std::string& text, std::uint32_t announced) {
  std::string body;
  put_varint(body, announced);
  return body + text;
}

// Repeats until everything is out, as send may take only part. A client that has left ends it
// quietly: MSG_NOSIGNAL suppresses SIGPIPE.
void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

// One byte per call, so nothing beyond the current packet is taken from the socket. The byte is
// also kept in `seen`, which gives tests the raw request.
std::optional<std::uint8_t> read_byte(int fd, std::string& seen) {
  char c;
  while (true) {
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n == 1) {
      seen += c;
      return static_cast<std::uint8_t>(c);
    }
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

// One whole packet (its length VarInt included) appended to `seen`; false
// when the connection ended first.
bool read_packet(int fd, std::string& seen) {
  std::uint32_t length = 0;
  for (int i = 0; i < 5; ++i) {
    auto b = read_byte(fd, seen);
    if (!b) return false;
    length |= static_cast<std::uint32_t>(*b & 0x7F) << (7 * i);
    if ((*b & 0x80) == 0) break;
  }
  for (std::uint32_t i = 0; i < length; ++i)
    if (!read_byte(fd, seen)) return false;
  return true;
}

// A JSON status text of exactly `size` bytes.
std::string padded_status(std::size_t size) {
  // The frame around the filler takes 18 bytes, so a size of 2,000,000 gets 1,999,982 letters x.
  // `size` must be at least 18.
  std::string head = R"({"description":")", tail = R"("})";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

}  // namespace

FakeMcServer::FakeMcServer(McScript script, const std::string& host) : script_(std::move(script)) {
  // Only IPv6 addresses contain a colon, so it decides the family.
  bool v6 = host.find(':') != std::string::npos;
  listen_fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &a->sin_addr);
    len = sizeof *a;
  }
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(listen_fd_, 128) != 0)
    throw std::runtime_error("bind failed");
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  // The port was left 0 for the system to choose; the chosen one lies in a different struct for
  // each family.
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeMcServer::~FakeMcServer() {
  {
    // Setting the flag under the lock means the accept loop adds no connection afterwards. The
    // shutdown wakes workers blocked in recv, and the notify below wakes those in pause().
    std::lock_guard lock(m_);
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  // The acceptor is joined first so that workers_ can no longer grow. The descriptors are closed
  // last, so no number is reused while a worker still holds it.
  acceptor_.join();
  for (auto& t : workers_) t.join();
  for (int fd : open_fds_) ::close(fd);
}

// Counts every connection accepted so far, ended ones too, because descriptors stay in the list
// until the destructor.
std::size_t FakeMcServer::connections() const {
  std::lock_guard lock(m_);
  return open_fds_.size();
}

std::vector<std::string> FakeMcServer::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

std::vector<std::string> FakeMcServer::pings() const {
  std::lock_guard lock(m_);
  return pings_;
}

void FakeMcServer::accept_loop() {
  while (true) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // Taken only after accept returns, so waiting for a client does not block the other methods. A
    // connection that arrives during the stop is closed here.
    std::lock_guard lock(m_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Sleeps for the given time but returns false as soon as the server stops, telling the worker to
// give up.
bool FakeMcServer::pause(std::chrono::milliseconds how_long) {
  std::unique_lock lock(m_);
  cv_.wait_for(lock, how_long, [&] { return stopping_; });
  return !stopping_;
}

void FakeMcServer::serve(int fd) {
  std::string request;
  // The handshake and the status request, gathered in one string. A request cut short is recorded
  // too, but gets no answer.
  bool whole = read_packet(fd, request) && read_packet(fd, request);
  {
    std::lock_guard lock(m_);
    requests_.push_back(request);
  }
  if (!whole) return;
  if (script_.fault == McFault::Silent) {
    // Keeps the connection open without a word until the server is destroyed, an hour at most.
    pause(std::chrono::hours(1));
    return;
  }
  if (script_.delay.count() > 0 && !pause(script_.delay)) return;
  const std::string& text = script_.status;
  switch (script_.fault) {
    case McFault::PacketIdOne:
      send_all(fd, packet(1, status_body(text, text.size())));
      break;
    case McFault::Length2000000:
      send_all(fd, packet(0, status_body(padded_status(2'000'000), 2'000'000)));
      break;
    case McFault::Length2000001:
      // Announces one byte more than the case above but sends no text, so a client that does not
      // turn down the length is left waiting.
      send_all(fd, packet(0, status_body("", 2'000'001)));
      pause(std::chrono::hours(1));
      return;
    case McFault::SixByteVarInt:
      // The explicit size keeps the final zero byte, at which a plain C string would end.
      send_all(fd, std::string("\x80\x80\x80\x80\x80\x00", 6));
      pause(std::chrono::hours(1));
      return;
    case McFault::NotJson:
      send_all(fd, packet(0, status_body("this is not JSON", 16)));
      break;
    case McFault::EarlyClose: {
      // Sends half as many bytes as the body has, while the length in front promises all: with a
      // 100-byte status the packet is 103 bytes and 50 are sent. Shutting down the sending side
      // then shows the client the end.
      std::string whole_body = status_body(text, text.size());
      send_all(fd, packet(0, whole_body).substr(0, whole_body.size() / 2));
      ::shutdown(fd, SHUT_WR);
      return;
    }
    // NoPong takes this path as well and differs only after the ping.
    default:
      send_all(fd, packet(0, status_body(text, text.size())));
      break;
  }
  std::string ping;
  bool pinged = read_packet(fd, ping);
  {
    std::lock_guard lock(m_);
    // An incomplete ping is recorded too; a client that leaves without one adds nothing.
    if (!ping.empty()) pings_.push_back(ping);
  }
  if (!pinged) return;
  if (script_.fault == McFault::NoPong) {
    pause(std::chrono::hours(1));
    return;
  }
  // The pong is the ping packet byte for byte, so its id and payload match.
  send_all(fd, ping);
  ::shutdown(fd, SHUT_WR);
}

// The socket is bound but never listens, so connecting to the port is refused. It stays open,
// which keeps the system from giving the port to another socket.
std::uint16_t unused_tcp_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Makes a port where connecting neither succeeds nor is refused: on Linux, once the filler
// occupies the queue, further attempts go unanswered until the client gives up.
FullBacklog::FullBacklog() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(listen_fd_, 0) != 0)
    throw std::runtime_error("listen failed");
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The one connection a backlog of 0 admits; it is never accepted.
  filler_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(filler_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
    throw std::runtime_error("connect failed");
}

FullBacklog::~FullBacklog() {
  ::close(filler_fd_);
  ::close(listen_fd_);
}

}  // namespace quarn::testing
