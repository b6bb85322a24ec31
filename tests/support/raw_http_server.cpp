/*
 * Accepts loopback connections on one thread and serves each on a thread of its own, which parses
 * requests, logs them, asks the handler for a reply and sends it. One mutex guards the handler,
 * the logs, the open descriptors and the list of connection threads, while the stop flag is atomic
 * so that loops can read it without the lock. Stopping sets the flag, shuts the sockets down to
 * wake blocked calls, then joins the accept thread before the connection threads.
 */
#include "support/raw_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "net/status_text.hpp"
#include "util/text.hpp"

namespace quarn::testing {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> RawRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (ascii_iequals(k, name)) return v;
  return std::nullopt;
}

RawReply RawReply::text(int status, std::string body) {
  RawReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

RawReply& RawReply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 128) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the loop uses the listening socket and the handler at once.
  accept_thread_ = std::thread([this] { accept_loop(); });
}

RawHttpServer::~RawHttpServer() {
  {
    std::lock_guard lock(m_);
    // Set under the lock so that a thread in wait_or_stop can't miss the wake-up between its check
    // and its sleep. The accept loop tests it under the same lock, so a new connection is either
    // listed here and cut, or closed by that loop.
    stopping_ = true;
    // Only a shutdown, which ends a blocked recv or send; serve() closes its own descriptor.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stop_cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // After this join no connection thread can be added, so the swap below takes the full list.
  accept_thread_.join();
  ::close(listen_fd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_);
    threads.swap(connection_threads_);
  }
  // Joined without the lock, since serve() needs it to take its descriptor off the list; holding
  // it here would deadlock.
  for (auto& t : threads) t.join();
}

std::string RawHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawHttpServer::set_handler(Handler handler) {
  std::lock_guard lock(m_);
  handler_ = std::move(handler);
}

std::vector<RawRequest> RawHttpServer::requests() const {
  std::lock_guard lock(m_);
  // A copy, so the caller can walk it while connection threads go on appending.
  return requests_;
}

std::size_t RawHttpServer::request_count() const {
  std::lock_guard lock(m_);
  return requests_.size();
}

std::vector<std::chrono::steady_clock::time_point> RawHttpServer::arrival_times() const {
  std::lock_guard lock(m_);
  return arrivals_;
}

void RawHttpServer::accept_loop() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // The destructor's shutdown of the listening socket makes accept4 fail, which ends the loop
      // here.
      return;
    }
    std::lock_guard lock(m_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    open_fds_.push_back(fd);
    // The count goes up in the capture, still under the lock, so connections are numbered from 1
    // in the order accepted.
    connection_threads_.emplace_back([this, fd, n = ++connections_] { serve(fd, n); });
  }
}

bool RawHttpServer::wait_or_stop(std::chrono::milliseconds d) {
  if (d.count() <= 0) return !stopping_;
  std::unique_lock lock(m_);
  stop_cv_.wait_for(lock, d, [&] { return stopping_.load(); });
  // True when the whole time passed, false when the server is stopping.
  return !stopping_;
}

bool RawHttpServer::send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a client that hung up into an error instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RawHttpServer::serve(int fd, std::size_t connection) {
  // Outlives each request: bytes read past the end of one are the start of the next on the same
  // connection.
  std::string buf;
  char chunk[65536];
  auto fill = [&]() {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  for (bool keep = true; keep && !stopping_;) {
    std::size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) goto done;
    {
      RawRequest req;
      req.connection = connection;
      std::string_view head(buf.data(), end);
      auto line_end = head.find("\r\n");
      std::string_view request_line = head.substr(0, line_end);
      auto sp1 = request_line.find(' ');
      auto sp2 = request_line.find(' ', sp1 + 1);
      req.method = std::string(request_line.substr(0, sp1));
      // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from
      // 4, "/a?b".
      req.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
      std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
      while (pos < head.size()) {
        auto next = head.find("\r\n", pos);
        // The head was cut before the blank line, so its last header has no line break of its own.
        if (next == std::string_view::npos) next = head.size();
        std::string_view line = head.substr(pos, next - pos);
        if (auto colon = line.find(':'); colon != std::string_view::npos)
          req.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                   std::string(trim(line.substr(colon + 1))));
        pos = next + 2;
      }
      std::size_t length = 0;
      if (auto cl = req.header("Content-Length")) length = std::stoull(*cl);
      // This invalidates head and request_line, which point into buf, so it has to come after the
      // parsing that copies from them.
      buf.erase(0, end + 4);
      while (buf.size() < length)
        if (!fill()) goto done;
      req.body = buf.substr(0, length);
      buf.erase(0, length);

      Handler handler;
      {
        std::lock_guard lock(m_);
        // Logged before the handler runs, so dropped requests count too. Both lists grow under one
        // lock, which keeps their indexes in step.
        requests_.push_back(req);
        arrivals_.push_back(std::chrono::steady_clock::now());
        // Copied so that it runs without the lock: a slow handler holds up no other connection,
        // and it may call set_handler or requests itself.
        handler = handler_;
      }
      RawReply reply = handler ? handler(req) : RawReply::text(404, "");
      if (reply.drop || !wait_or_stop(reply.delay)) break;

      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                        std::string(status_reason(reply.status)) + "\r\n";
      for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
      // An endless reply declares a length only when one was given. Otherwise the full body's size
      // is declared, even if send_only cuts the body later.
      if (!reply.no_length && (!reply.endless || reply.content_length))
        out +=
            "Content-Length: " + std::to_string(reply.content_length.value_or(reply.body.size())) +
            "\r\n";
      // These replies end by closing, because the client could not find the start of a next answer
      // after them.
      keep = !reply.close && !reply.no_length && !reply.send_only && !reply.endless;
      if (!keep) out += "Connection: close\r\n";
      out += "\r\n";
      if (!send_all(fd, out)) break;

      std::string_view body = reply.body;
      // A 10-byte body with send_only 4 was declared as 10 above, so the client sees it break off
      // after 4.
      if (reply.send_only) body = body.substr(0, std::min(*reply.send_only, body.size()));
      if (req.method == "HEAD") body = {};
      // With pause_after 0 the silence falls between the headers and the body. A body no longer
      // than pause_after is sent without a pause.
      if (reply.pause.count() > 0 && reply.pause_after < body.size()) {
        if (!send_all(fd, body.substr(0, reply.pause_after))) break;
        if (!wait_or_stop(reply.pause)) break;
        body.remove_prefix(reply.pause_after);
      }
      if (!send_all(fd, body)) break;
      if (reply.endless && req.method != "HEAD") {
        const std::string filler(65536, 'x');
        // Ends when the client hangs up or when the destructor cuts the socket, as both make the
        // send fail.
        while (!stopping_ && send_all(fd, filler)) {
        }
        break;
      }
    }
  }
done:
  // Unlisting and closing happen under one lock, so the destructor can't shut down a descriptor
  // number that was closed here and given out again.
  std::lock_guard lock(m_);
  open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
  ::close(fd);
}

}  // namespace quarn::testing
