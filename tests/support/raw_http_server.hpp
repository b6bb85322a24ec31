#pragma once
// A loopback HTTP/1.1 server that answers with exactly the bytes a test asks
// for: any status and headers, a body shorter than declared or without end,
// pauses before or inside the answer, a dropped connection. It never handles Range itself, so
// tests see what the client does with each answer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quarn::testing {

struct RawRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::size_t connection = 0;  // which connection it came on, counted from 1
  // First header of that name, regardless of ASCII case.
  std::optional<std::string> header(std::string_view name) const;
};

struct RawReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Declared Content-Length; defaults to the body's size. Set `no_length`
  // to send none (the body then ends when the connection closes).
  std::optional<std::uint64_t> content_length;
  bool no_length = false;
  std::chrono::milliseconds delay{0};  // silence before the status line
  // Silence after the first `pause_after` body bytes.
  std::size_t pause_after = 0;
  std::chrono::milliseconds pause{0};
  // Send only this many body bytes, then close the connection.
  std::optional<std::size_t> send_only;
  // After the body, filler bytes until the client hangs up; no length is
  // declared unless `content_length` names one.
  bool endless = false;
  bool drop = false;   // close without answering
  bool close = false;  // close after answering

  static RawReply text(int status, std::string body);
  static RawReply with_body(std::string body) { return text(200, std::move(body)); }
  RawReply& header(std::string name, std::string value);
};

class RawHttpServer {
 public:
  using Handler = std::function<RawReply(const RawRequest&)>;

  explicit RawHttpServer(Handler handler);
  // Stops accepting, cuts every open connection (ending pauses early) and
  // joins all threads.
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}{path}"
  std::string url(std::string_view path = "/") const;

  void set_handler(Handler handler);
  std::vector<RawRequest> requests() const;
  std::size_t request_count() const;
  // Times at which each request arrived, in order.
  std::vector<std::chrono::steady_clock::time_point> arrival_times() const;

 private:
  void accept_loop();
  void serve(int fd, std::size_t connection);
  bool wait_or_stop(std::chrono::milliseconds d);
  bool send_all(int fd, std::string_view bytes);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex m_;
  std::condition_variable stop_cv_;
  Handler handler_;
  std::vector<RawRequest> requests_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  std::vector<int> open_fds_;
  std::size_t connections_ = 0;
  std::vector<std::thread> connection_threads_;
  std::thread accept_thread_;
};

}  // namespace quarn::testing
