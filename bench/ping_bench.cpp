// Many server list pings at once: `ping_server` through the command router
// (in process, on the runtime the program uses) against loopback servers
// that answer the status after a pause, and a plain blocking client with one
// thread per server against the same servers in the same run. Prints the
// wall time of each round (median of the rounds) and the peak memory.
//
//   ping_bench [--servers 100] [--delay-ms 20] [--rounds 7]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/subsystems.hpp"
#include "commands/router.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"

using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void put_varint(std::string& out, std::uint32_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// The length prefix covers the id byte as well as the body, hence the +1: id 0 with an empty body
// becomes 01 00. The id goes out as a single byte, which is a valid varint only below 0x80.
std::string packet(std::uint8_t id, const std::string& body) {
  std::string out;
  put_varint(out, static_cast<std::uint32_t>(body.size() + 1));
  out += static_cast<char>(id);
  return out + body;
}

// A stream socket may hand over fewer bytes than asked for, so this loops until n have come. A
// closed peer (0) and an error (-1) both give false.
bool read_fully(int fd, char* out, std::size_t n) {
  for (std::size_t got = 0; got < n;) {
    ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// Reverses put_varint: AC 02 gives 44 + (2 << 7) = 300. Five bytes are enough for 32 bits, so a
// fifth byte that still has its high bit set is refused.
bool read_varint(int fd, std::uint32_t& v) {
  v = 0;
  for (int i = 0; i < 5; ++i) {
    unsigned char b;
    if (!read_fully(fd, reinterpret_cast<char*>(&b), 1)) return false;
    v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// The body keeps the packet id as its first byte; only the length prefix is stripped.
bool read_packet(int fd, std::string& body) {
  std::uint32_t length;
  if (!read_varint(fd, length)) return false;
  body.resize(length);
  return read_fully(fd, body.data(), length);
}

// A short send counts as failure and is not resumed. MSG_NOSIGNAL turns a write to a closed peer
// into an error return; otherwise SIGPIPE would end the whole benchmark.
bool send_all(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// One loopback server: each connection in turn gets its status after
// `delay` and its pong at once.
class SlowServer {
 public:
  SlowServer(std::chrono::milliseconds delay) : delay_(delay) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 64);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // The address was bound with port 0, so the kernel picked a free port and getsockname wrote it
    // back here. Many servers can thus run side by side without agreeing on numbers.
    port_ = ntohs(addr.sin_port);
    std::string text =
        R"({"version":{"name":"1.20.1","protocol":763},"players":{"max":100,"online":42},)"
        R"("description":{"text":"A benchmark server"}})";
    std::string body;
    put_varint(body, static_cast<std::uint32_t>(text.size()));
    // Inside the packet the text has a length prefix of its own. The bytes are built once and sent
    // unchanged to each client.
    status_ = packet(0, body + text);
    // Started last, because the thread uses the listening socket and status_ as soon as it runs.
    thread_ = std::thread([this] { serve(); });
  }
  ~SlowServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    while (true) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept is the way out of this loop, and the destructor's join waits for it.
      if (c < 0) return;
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::string handshake, request, ping;
      // The handshake and the request are read but not inspected. The pause runs on the server's
      // only thread, so a second connection waits until this one is finished.
      if (read_packet(c, handshake) && read_packet(c, request)) {
        std::this_thread::sleep_for(delay_);
        // substr(1) drops the ping's id, so its payload returns unchanged under id 1. A client
        // that leaves after the status just ends the exchange.
        if (send_all(c, status_) && read_packet(c, ping)) send_all(c, packet(1, ping.substr(1)));
      }
      ::close(c);
    }
  }
  std::chrono::milliseconds delay_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string status_;
  std::thread thread_;
};

// What a simple client does: blocking socket, the same bytes, no limits.
bool blocking_ping(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  bool done = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string handshake;
    // This is -1 as an unsigned value, the customary protocol version for a ping that claims none.
    put_varint(handshake, 0xFFFFFFFFu);
    put_varint(handshake, 9);
    handshake += "127.0.0.1";
    // The port travels high byte first: 25565 (0x63DD) goes out as 63 DD.
    handshake += static_cast<char>(port >> 8);
    handshake += static_cast<char>(port & 0xFF);
    // Next state 1 asks for status; 2 would begin a login.
    put_varint(handshake, 1);
    std::string status, pong;
    // Handshake and status request leave in a single send. The ping payload is eight bytes, seven
    // zeros and 0x2a, and the pong only has to arrive; its content is not compared.
    done = send_all(fd, packet(0, handshake) + packet(0, "")) && read_packet(fd, status) &&
           send_all(fd, packet(1, std::string(7, '\0') + "\x2a")) && read_packet(fd, pong);
  }
  ::close(fd);
  return done;
}

// Sends a ping to each server before waiting for any reply, so the time follows the slowest ping
// and not the sum of them.
double quarn_round(const CommandTable& table, const std::shared_ptr<AppState>& state,
                   const std::vector<std::unique_ptr<SlowServer>>& servers, int& failures) {
  std::vector<std::future<Reply>> replies;
  std::vector<std::shared_ptr<std::promise<Reply>>> promises;
  auto start = Clock::now();
  for (const auto& s : servers) {
    // The reply callback shares ownership of the promise, so it stays valid after this loop
    // iteration ends.
    auto done = std::make_shared<std::promise<Reply>>();
    replies.push_back(done->get_future());
    Call call;
    call.name = "ping_server";
    call.args = json::Value{{"address", "127.0.0.1:" + std::to_string(s->port())}};
    call.reply = [done](Reply r) { done->set_value(std::move(r)); };
    dispatch(table, state, std::move(call));
  }
  for (auto& r : replies)
    if (!r.get().ok) ++failures;
  return ms_since(start);
}

// Creating and joining the threads is timed too, as that is part of what this approach costs.
double blocking_round(const std::vector<std::unique_ptr<SlowServer>>& servers, int& failures) {
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  for (const auto& s : servers)
    threads.emplace_back([&failed, port = s->port()] {
      if (!blocking_ping(port)) ++failed;
    });
  for (auto& t : threads) t.join();
  // Read after the joins, when no thread can still add to it.
  failures += failed;
  return ms_since(start);
}

// Sorts its own copy, so the caller's order is kept. Seven values give index 3, the middle one; an
// even number gives the upper of the two middle values. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100, delay_ms = 20, rounds = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--servers") == 0) count = std::stoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--delay-ms") == 0) delay_ms = std::stoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::stoi(argv[i + 1]);
  }
  std::vector<std::unique_ptr<SlowServer>> servers;
  for (int i = 0; i < count; ++i)
    servers.push_back(std::make_unique<SlowServer>(std::chrono::milliseconds(delay_ms)));

  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()};
  state->data_dir = "/nonexistent";
  state->settings.reset(default_settings());
  CommandTable table = install_subsystems(*state);

  // A round of each first, unmeasured: thread pools and caches warm up.
  int failures = 0;
  quarn_round(table, state, servers, failures);
  // The peak never falls, so it has to be read between the two warm-up rounds, before the blocking
  // client's threads can raise it.
  const long peak_before_blocking = peak_rss_kib();
  blocking_round(servers, failures);
  // Warm-up failures are dropped here, so they do not affect the exit status.
  failures = 0;
  std::vector<double> ours, theirs;
  // The two clients alternate, so a slow spell of the machine weighs on both and not on one.
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(quarn_round(table, state, servers, failures));
    theirs.push_back(blocking_round(servers, failures));
  }
  double a = median(ours), b = median(theirs);
  std::printf(
      "ping_server x%d at once (server pause %d ms), median of %d rounds: %.1f ms; blocking "
      "client, one thread per server: %.1f ms; ratio %.2f; failures %d; peak RSS %.1f MiB "
      "(servers and pings, before the blocking client ran), %.1f MiB in all\n",
      count, delay_ms, rounds, a, b, a / b, failures, peak_before_blocking / 1024.0,
      peak_rss_kib() / 1024.0);
  return failures == 0 ? 0 : 1;
}
