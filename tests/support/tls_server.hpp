#pragma once
// A loopback HTTPS server with a certificate authority of its own, made at
// start: the program trusts it through HttpConfig::ca_file (quarn-invoke's
// --ca-file), so tests reach "https://127.0.0.1:{port}" with every
// certificate check on.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/endpoints.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"

namespace httplib {
class SSLServer;
}

namespace quarn::testing {

struct TlsReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sent chunked, with no Content-Length, so only the bytes tell the size.
  bool undeclared_length = false;
  // Declared as the Content-Length in place of the body's size; only the
  // body is sent, then the connection is cut.
  std::optional<std::size_t> declared_length;

  static TlsReply with_body(std::string body, int status = 200) {
    TlsReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  // A redirect to `location`.
  static TlsReply redirect(std::string location, int status = 302);
};

class TlsServer {
 public:
  using Handler = std::function<TlsReply(const RawRequest&)>;

  explicit TlsServer(Handler handler = {});
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:{port}{path}"
  std::string url(std::string_view path = "/") const;
  Endpoint endpoint() const;
  // The PEM file of the authority that signed the server's certificate.
  std::string ca_file() const;

  void set_handler(Handler handler);
  // Serves `body` at `path` (200); other paths answer 404 unless a handler
  // is set.
  void serve(std::string path, std::string body);
  std::vector<RawRequest> requests() const;
  std::size_t count(std::string_view path) const;
  // Handshakes completed so far, and those of them that resumed no session.
  std::size_t handshakes() const;
  std::size_t full_handshakes() const;
  // From now on speaks TLS 1.2 at most, whose session tickets any number
  // of connections may resume at once; this server refuses some of the
  // TLS 1.3 tickets that several connections offer together.
  void up_to_tls12();

 private:
  TempDir dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  Handler handler_;
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<RawRequest> requests_;
};

}  // namespace quarn::testing
