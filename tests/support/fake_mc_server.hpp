#pragma once
// A loopback Minecraft server for the server list ping: it records the
// bytes each connection sends and answers with a status and a pong, or
// misbehaves in the one way its script names.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarn::testing {

enum class McFault {
  None,
  Silent,         // reads the request and never answers
  PacketIdOne,    // the status comes as packet 1
  Length2000000,  // a status text of exactly 2,000,000 bytes
  Length2000001,  // announces 2,000,001 bytes and sends none of them
  SixByteVarInt,  // the status packet's length as a 6-byte VarInt
  NotJson,        // a status text that isn't JSON
  EarlyClose,     // announces a status text and closes halfway through it
  NoPong,         // answers the status, then never the ping
};

struct McScript {
  std::string status = R"({"version":{"name":"1.20.1","protocol":763},)"
                       R"("players":{"max":20,"online":3},"description":"A Quarn test server"})";
  McFault fault = McFault::None;
  std::chrono::milliseconds delay{0};  // silence before the status answer
};

class FakeMcServer {
 public:
  // Listens on `host` ("127.0.0.1" or "::1") at a port of the system's choice.
  explicit FakeMcServer(McScript script = {}, const std::string& host = "127.0.0.1");
  // Cuts every connection, ending silences early, and joins all threads.
  ~FakeMcServer();
  FakeMcServer(const FakeMcServer&) = delete;
  FakeMcServer& operator=(const FakeMcServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::size_t connections() const;
  // What each connection sent before the answer (handshake and status
  // request), byte for byte.
  std::vector<std::string> requests() const;
  // The ping packets received, byte for byte.
  std::vector<std::string> pings() const;

 private:
  void accept_loop();
  void serve(int fd);
  bool pause(std::chrono::milliseconds how_long);  // false when stopping
  McScript script_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<int> open_fds_;
  std::vector<std::string> requests_;
  std::vector<std::string> pings_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A loopback TCP port that nothing listens on: bound and never listening
// for the rest of the run, so connecting is refused and no other program
// can take it meanwhile.
std::uint16_t unused_tcp_port();

// A loopback listener whose backlog is already full, so that a new
// connection attempt is neither accepted nor refused, only left waiting.
class FullBacklog {
 public:
  FullBacklog();
  ~FullBacklog();
  FullBacklog(const FullBacklog&) = delete;
  FullBacklog& operator=(const FullBacklog&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int filler_fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace quarn::testing
