#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic{"quarn-second-start\0", 19};
constexpr std::string_view kAck = "ok\n";
constexpr std::size_t kMaxMessage = 1 << 20;
constexpr auto kHandOverWait = std::chrono::seconds(10);
// Well inside the second start's own wait for the ack (5 s) and its retries.
constexpr auto kExchangeWait = std::chrono::seconds(2);
constexpr std::size_t kMaxExchanges = 32;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(std::exchange(o.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

Error sys_error(std::string_view what) {
  return Error::shell(
      fmt::format("{}: {}", what, Error::io_text(std::error_code(errno, std::system_category()))));
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof addr.sun_path)
    return fail(Error::shell(fmt::format("the socket path {} is too long", path.string())));
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer stops sending, waiting at most `timeout` for each part.
std::optional<std::string> read_until_eof(int fd, std::chrono::milliseconds timeout,
                                          std::size_t limit) {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return std::nullopt;
  }
}

std::string encode(const SecondStart& s) {
  std::string out(kMagic);
  out += s.cwd;
  out.push_back('\0');
  for (const auto& a : s.args) {
    out += a;
    out.push_back('\0');
  }
  return out;
}

std::optional<SecondStart> decode(std::string_view text) {
  if (!text.starts_with(kMagic)) return std::nullopt;
  text.remove_prefix(kMagic.size());
  std::vector<std::string> parts;
  while (!text.empty()) {
    auto end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    parts.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (parts.empty()) return std::nullopt;
  SecondStart s;
  s.cwd = std::move(parts.front());
  s.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  return s;
}

// A second start being read: the whole exchange, from accept to the ack,
// has one deadline, so a client that trickles bytes costs no more than that.
struct Exchange {
  Fd conn;
  std::string text;
  std::chrono::steady_clock::time_point deadline;
};

enum class Step { Waiting, Done, Dropped };

// Takes what has arrived; Done once the peer has sent all and stopped.
Step read_more(Exchange& x) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(x.conn.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Step::Waiting : Step::Dropped;
    if (n == 0) return Step::Done;
    x.text.append(buf, static_cast<std::size_t>(n));
    if (x.text.size() > kMaxMessage) return Step::Dropped;
  }
}

// What the accept thread shares with the lock; the thread keeps it alive
// until it has seen the stop.
struct Listener {
  Fd socket;  // non-blocking
  std::atomic<bool> stopping{false};
  std::mutex m;
  std::function<void(SecondStart)> handler;
  std::deque<SecondStart> queued;

  void deliver(SecondStart s) {
    std::function<void(SecondStart)> h;
    {
      std::lock_guard lock(m);
      if (!handler) {
        queued.push_back(std::move(s));
        return;
      }
      h = handler;
    }
    h(std::move(s));
  }

  // Reads every connection at once, each against its own deadline, so a
  // stuck one never keeps the next waiting. Past kMaxExchanges the rest wait
  // in the backlog until one finishes or runs out of time.
  void accept_loop() {
    std::vector<Exchange> open;
    std::vector<pollfd> fds;
    while (!stopping) {
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(open, [&](const Exchange& x) { return x.deadline <= now; });
      fds.clear();
      const bool accepting = open.size() < kMaxExchanges;
      fds.push_back({accepting ? socket.get() : -1, POLLIN, 0});
      auto wait = std::chrono::milliseconds(-1);
      for (const auto& x : open) {
        fds.push_back({x.conn.get(), POLLIN, 0});
        auto left = std::chrono::ceil<std::chrono::milliseconds>(x.deadline - now);
        if (wait.count() < 0 || left < wait) wait = left;
      }
      int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
      if (stopping) break;
      if (ready < 0) continue;  // EINTR; anything else shows again at the next poll

      // Backwards, so that taking one out keeps the lower ones matching `fds`.
      for (std::size_t i = open.size(); i-- > 0;) {
        if (!fds[i + 1].revents) continue;
        Step step = read_more(open[i]);
        if (step == Step::Waiting) continue;
        Exchange x = std::move(open[i]);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        if (step == Step::Done) finish(std::move(x));
      }
      if (accepting && fds[0].revents) accept_ready(open);
    }
  }

  void accept_ready(std::vector<Exchange>& open) {
    while (open.size() < kMaxExchanges) {
      int c = ::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors or the like: let the poll not spin on it.
        if (errno != EAGAIN && errno != EWOULDBLOCK && !stopping)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return;
      }
      Fd conn(c);
      if (!peer_is_us(conn.get())) continue;
      open.push_back({std::move(conn), {}, std::chrono::steady_clock::now() + kExchangeWait});
    }
  }

  void finish(Exchange x) {
    auto start = decode(x.text);
    if (!start) return;
    // The ack fits an empty socket buffer; a peer that is gone just misses it.
    (void)::send(x.conn.get(), kAck.data(), kAck.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    x.conn.reset();
    deliver(std::move(*start));
  }
};

class LinuxInstanceLock : public InstanceLock {
 public:
  LinuxInstanceLock(Fd lock, Fd socket, fs::path socket_path)
      : lock_(std::move(lock)),
        listener_(std::make_shared<Listener>()),
        socket_path_(std::move(socket_path)) {
    listener_->socket = std::move(socket);
    std::thread([l = listener_] { l->accept_loop(); }).detach();
  }

  ~LinuxInstanceLock() override { stop_listening(); }

  void release() override {
    if (!lock_) return;
    stop_listening();
    ::unlink(socket_path_.c_str());
    lock_.reset();
  }

  void on_second_start(std::function<void(SecondStart)> handler) override {
    std::deque<SecondStart> waiting;
    {
      std::lock_guard lock(listener_->m);
      listener_->handler = handler;
      waiting.swap(listener_->queued);
    }
    for (auto& s : waiting) handler(std::move(s));
  }

 private:
  void stop_listening() {
    {
      std::lock_guard lock(listener_->m);
      listener_->handler = nullptr;
    }
    listener_->stopping = true;
    // Wakes the thread's poll; the thread closes the socket as it leaves.
    ::shutdown(listener_->socket.get(), SHUT_RDWR);
  }

  Fd lock_;
  std::shared_ptr<Listener> listener_;
  fs::path socket_path_;
};

Status check_private_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(sys_error(fmt::format("cannot make {}", dir.string())));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    return fail(sys_error(fmt::format("cannot read {}", dir.string())));
  if (!S_ISDIR(st.st_mode))
    return fail(Error::shell(fmt::format("{} is not a folder", dir.string())));
  if (st.st_uid != ::getuid())
    return fail(Error::shell(fmt::format("{} belongs to another user", dir.string())));
  if (st.st_mode & 077)
    return fail(Error::shell(fmt::format("{} is open to other users", dir.string())));
  return ok();
}

// true: the running copy took `self`; false: nobody is listening (yet).
bool hand_over(const sockaddr_un& addr, const SecondStart& self) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (!peer_is_us(fd.get())) return false;
  if (!write_all(fd.get(), encode(self))) return false;
  ::shutdown(fd.get(), SHUT_WR);
  auto ack = read_until_eof(fd.get(), std::chrono::seconds(5), 64);
  return ack && *ack == kAck;
}

Result<Fd> listen_at(const sockaddr_un& addr) {
  ::unlink(addr.sun_path);  // left by a copy that ended without cleaning up
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail(sys_error("cannot make the instance socket"));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return fail(sys_error("cannot bind the instance socket"));
  if (::listen(fd.get(), 16) != 0) return fail(sys_error("cannot listen on the instance socket"));
  return fd;
}

}  // namespace

Result<fs::path> single_instance_dir() {
  fs::path dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/')
    dir = fs::path(run) / "app.quarn.launcher";
  else
    dir = fmt::format("/tmp/app.quarn.launcher-{}", ::getuid());
  TRY(check_private_dir(dir));
  return dir;
}

Result<InstanceClaim> claim_single_instance(const fs::path& dir, const SecondStart& self) {
  auto addr = TRY(socket_address(dir / "instance.sock"));
  const fs::path lock_path = dir / "instance.lock";
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail(sys_error(fmt::format("cannot open {}", lock_path.string())));

  const auto deadline = std::chrono::steady_clock::now() + kHandOverWait;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto listener = TRY(listen_at(addr));
      InstanceClaim claim;
      claim.lock = std::make_unique<LinuxInstanceLock>(std::move(lock), std::move(listener),
                                                       dir / "instance.sock");
      return claim;
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return fail(sys_error("cannot take the instance lock"));
    // The running copy may be between taking the lock and listening.
    if (hand_over(addr, self)) return InstanceClaim{nullptr, true};
    if (std::chrono::steady_clock::now() > deadline)
      return fail(Error::shell("Quarn is already running but does not answer."));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace quarn
