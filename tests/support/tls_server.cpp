/*
 * Runs an HTTPS server on loopback with a certificate chain made afresh for each instance. The
 * constructor creates an authority, signs the server's certificate with it and writes the
 * authority to ca.pem, against which clients verify. Each request is recorded, then answered by
 * the handler if one is set, otherwise from the served files, otherwise with 404. Requests are
 * answered on the server's threads while the test calls the other methods, so m_ guards the
 * handler, the files and the record.
 */
#include "support/tls_server.hpp"

#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace quarn::testing {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("tls: no key");
  return key;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Some extensions take data from the issuer or the subject, so both certificates go into the
  // context.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("tls: bad extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

// A certificate for `common_name`, signed by `issuer` with `issuer_key`
// (itself when both are null).
Cert make_cert(EVP_PKEY* key, const char* common_name, long serial, X509* issuer,
               EVP_PKEY* issuer_key, bool authority) {
  Cert cert(X509_new());
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour back tolerates clocks that differ a little; the certificate runs out a day
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // For a self-signed certificate the issuer name is read from the certificate itself, so the
  // subject has to be filled in before this.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    // Clients match an IP address against the alternative names, so the common name alone wouldn't
    // do.
    add_ext(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
    add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) <= 0)
    throw std::runtime_error("tls: signing failed");
  return cert;
}

void write_pem(const std::filesystem::path& file, X509* cert) {
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f || PEM_write_X509(f, cert) != 1) throw std::runtime_error("tls: can't write the CA");
  std::fclose(f);
}

RawRequest raw_request(const httplib::Request& req) {
  RawRequest r;
  r.method = req.method;
  // The target keeps the query string, which the path lacks.
  r.target = req.target.empty() ? req.path : req.target;
  for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
  r.body = req.body;
  return r;
}

}  // namespace

TlsReply TlsReply::redirect(std::string location, int status) {
  TlsReply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

TlsServer::TlsServer(Handler handler) : handler_(std::move(handler)) {
  // The authority's key lives only as long as this constructor, so no further certificate can be
  // signed later.
  Key ca_key = make_key();
  Cert ca = make_cert(ca_key.get(), "Quarn test authority", 1, nullptr, nullptr, true);
  Key key = make_key();
  Cert cert = make_cert(key.get(), "127.0.0.1", 2, ca.get(), ca_key.get(), false);
  write_pem(dir_ / "ca.pem", ca.get());

  // The server takes its own references.
  server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!server_->is_valid()) throw std::runtime_error("tls: server not valid");
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    RawRequest raw = raw_request(req);
    // The handler and file are copied under the lock and used after it is released, so a handler
    // may call serve() or requests() without blocking itself.
    Handler handler;
    std::optional<std::string> file;
    {
      std::lock_guard lock(m_);
      requests_.push_back(raw);
      handler = handler_;
      // The search doesn't stop at a match, so the file served last for a path wins. It compares
      // the path without its query.
      for (const auto& [path, body] : files_)
        if (path == req.path) file = body;
    }
    TlsReply reply;
    if (handler)
      reply = handler(raw);
    else if (file)
      reply = TlsReply::with_body(*file);
    else
      reply = TlsReply::with_body("", 404);
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    if (reply.undeclared_length) {
      // The provider runs after this function has returned, so the body is moved into shared
      // storage.
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.set_chunked_content_provider(
          "application/octet-stream",
          [body, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            if (sent >= body->size()) {
              sink.done();
              return true;
            }
            // Pieces are at most 64 KiB: 100000 bytes go out as 65536 and 34464, and the next call
            // ends the stream.
            const std::size_t n = std::min<std::size_t>(64 * 1024, body->size() - sent);
            const bool ok = sink.write(body->data() + sent, n);
            sent += n;
            return ok;
          });
    } else if (reply.declared_length) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.set_content_provider(*reply.declared_length, "application/octet-stream",
                               [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(body->data(), body->size());
                                 // Returning false ends the transfer once the body is written, so
                                 // a declared length larger than the body leaves the client with a
                                 // reply cut short.
                                 return false;
                               });
    } else if (!reply.body.empty()) {
      res.set_content(reply.body, "application/octet-stream");
    }
  };
  server_->Get(".*", answer);
  server_->Post(".*", answer);
  server_->Put(".*", answer);
  server_->Delete(".*", answer);
  // stop() waits for idle kept-alive connections to time out: a test whose
  // client outlives the server would wait that long.
  server_->set_keep_alive_timeout(1);
  // Binding happens before the thread starts, so the port is known by the time url() can be
  // called.
  port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
  if (port_ == 0) throw std::runtime_error("tls: no port");
  // The wait below holds the constructor until the server runs, so that requests are answered and
  // the destructor's stop() finds it running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TlsServer::~TlsServer() {
  // The thread uses server_, so it must have ended before the members are destroyed.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TlsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

Endpoint TlsServer::endpoint() const {
  Endpoint e;
  e.scheme = "https";
  e.host = "127.0.0.1";
  e.port = port_;
  return e;
}

std::string TlsServer::ca_file() const {
  return (dir_ / "ca.pem").string();
}

void TlsServer::set_handler(Handler handler) {
  std::lock_guard lock(m_);
  // An empty handler brings the served files back. A request already being answered keeps the
  // handler it copied.
  handler_ = std::move(handler);
}

void TlsServer::serve(std::string path, std::string body) {
  std::lock_guard lock(m_);
  // An earlier entry for the same path stays in the list but is no longer the one sent.
  files_.emplace_back(std::move(path), std::move(body));
}

std::vector<RawRequest> TlsServer::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

std::size_t TlsServer::count(std::string_view path) const {
  std::lock_guard lock(m_);
  std::size_t n = 0;
  // The whole target must match: "/a?x=1" doesn't count for "/a".
  for (const auto& r : requests_)
    if (r.target == path) ++n;
  return n;
}

void TlsServer::up_to_tls12() {
  // The limit applies to connections accepted from now on; open ones keep their version.
  SSL_CTX_set_max_proto_version(server_->ssl_context(), TLS1_2_VERSION);
}

std::size_t TlsServer::handshakes() const {
  return static_cast<std::size_t>(SSL_CTX_sess_accept_good(server_->ssl_context()));
}

std::size_t TlsServer::full_handshakes() const {
  SSL_CTX* ctx = server_->ssl_context();
  // Resumed sessions count as completed handshakes too, so they are subtracted: three handshakes
  // with two resumptions give 1.
  return static_cast<std::size_t>(SSL_CTX_sess_accept_good(ctx) - SSL_CTX_sess_hits(ctx));
}

}  // namespace quarn::testing
