/*
 * Plays the Discord client on a Unix socket, with one background thread that serves one connection
 * at a time. Each frame is read whole, recorded under the mutex and then answered as the mode
 * says. Tests read copies of the records or wait on the condition variable for them to grow. A
 * pipe runs beside each blocking wait, so the destructor can end the thread at any point of a
 * read.
 */
#include "support/fake_discord.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace quarn::testing {

namespace {

// Waits without a time limit until `fd` can be read or the stop pipe has a byte. Stop wins even
// when data is waiting too. POLLHUP counts as readable so that the following recv gets to see the
// end of the connection.
bool wait_in(int fd, int stop_fd) {
  pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  while (::poll(p, 2, -1) < 0)
    if (errno != EINTR) return false;
  return !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP));
}

// A stream may deliver a frame in pieces, so this reads on until `n` bytes are there. False means
// end, error or stop; n = 0, an empty body, succeeds at once.
bool read_all(int fd, int stop_fd, char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    if (!wait_in(fd, stop_fd)) return false;
    ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A frame is the opcode and the body's length, four bytes each with the lowest first, then the
// JSON: opcode 1 with 300 bytes starts 01 00 00 00 2C 01 00 00. MSG_NOSIGNAL keeps a client that
// has gone from killing the test with SIGPIPE.
void send_frame(int fd, std::uint32_t op, const json::Value& body) {
  std::string text = body.dump();
  std::string f;
  for (std::uint32_t v : {op, static_cast<std::uint32_t>(text.size())})
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  f += text;
  (void)::send(fd, f.data(), f.size(), MSG_NOSIGNAL);
}

}  // namespace

FakeDiscord::FakeDiscord(const std::filesystem::path& dir, int index, Mode mode) : mode_(mode) {
  (void)::pipe(stop_pipe_);
  // A socket file left under this name would make bind fail, so it is unlinked first.
  auto path = (dir / ("discord-ipc-" + std::to_string(index))).string();
  ::unlink(path.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  (void)::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  (void)::listen(listen_fd_, 8);
  // Started last, once the socket listens and the pipe exists, since serve() uses both.
  thread_ = std::thread([this] { serve(); });
}

// The byte is never read, so the pipe stays readable and stops the wait in handle() and then the
// one in serve(). The descriptors are closed only after the join, when the thread no longer uses
// them.
FakeDiscord::~FakeDiscord() {
  (void)::write(stop_pipe_[1], "x", 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

void FakeDiscord::serve() {
  while (wait_in(listen_fd_, stop_pipe_[0])) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd);
    ::close(fd);
  }
}

// Serves one client until it leaves or stop is asked for; meanwhile other clients wait in the
// listen queue.
void FakeDiscord::handle(int fd) {
  while (true) {
    unsigned char h[8];
    if (!read_all(fd, stop_pipe_[0], reinterpret_cast<char*>(h), 8)) return;
    // The top byte is cast before the shift because a value of 0x80 or more would not fit a signed
    // int.
    std::uint32_t op = h[0] | h[1] << 8 | h[2] << 16 | static_cast<std::uint32_t>(h[3]) << 24;
    std::uint32_t len = h[4] | h[5] << 8 | h[6] << 16 | static_cast<std::uint32_t>(h[7]) << 24;
    std::string body(len, '\0');
    if (!read_all(fd, stop_pipe_[0], body.data(), len)) return;
    json::Value v = json::Value::parse(body, nullptr, false);
    {
      // Recording comes before the answer, so a test that has seen a reply also finds its request.
      // The lock is released before the sends, which may block.
      std::lock_guard lock(m_);
      if (op == 0)
        handshakes_.push_back(v);
      else if (op == 1)
        requests_.push_back(v);
      else if (op == 4)
        pongs_.push_back(v);
    }
    arrived_.notify_all();
    if (mode_ == Mode::Silent || op == 4) continue;
    if (op == 0) {
      // The connection stays open after the refusal; closing it is left to the client.
      if (mode_ == Mode::Refuse)
        send_frame(fd, 1,
                   {{"cmd", "DISPATCH"}, {"evt", "ERROR"}, {"data", {{"message", "bad client"}}}});
      else
        send_frame(fd, 1, {{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}});
      continue;
    }
    if (mode_ == Mode::HandshakeOnly) continue;
    // The ping should bring a pong, which lands in pongs_, and the event's foreign nonce shows
    // whether the client matches answers by nonce.
    if (mode_ == Mode::Chatty) {
      send_frame(fd, 3, {{"ping", 7}});
      send_frame(fd, 1, {{"evt", "SOMETHING"}, {"nonce", "other"}});
    }
    json::Value reply = {{"cmd", "SET_ACTIVITY"}, {"nonce", v.value("nonce", "")}};
    if (mode_ == Mode::Reject) {
      reply["evt"] = "ERROR";
      reply["data"] = {{"message", "no such app"}};
    } else {
      // A null evt marks success, where Reject puts "ERROR".
      reply["evt"] = nullptr;
    }
    send_frame(fd, 1, reply);
  }
}

std::vector<json::Value> FakeDiscord::handshakes() const {
  std::lock_guard lock(m_);
  return handshakes_;
}
std::vector<json::Value> FakeDiscord::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}
std::vector<json::Value> FakeDiscord::pongs() const {
  std::lock_guard lock(m_);
  return pongs_;
}

// The predicate is checked before waiting, so requests that came earlier count and return true at
// once.
bool FakeDiscord::wait_requests(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_);
  return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

bool FakeDiscord::wait_pongs(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_);
  return arrived_.wait_for(lock, limit, [&] { return pongs_.size() >= n; });
}

}  // namespace quarn::testing
