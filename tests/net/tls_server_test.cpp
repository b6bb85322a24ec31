// The client against a loopback TLS server: certificates checked against the
// trusted authority, and the per-request rule that keeps redirects on https.

#include "support/tls_server.hpp"

#include <gtest/gtest.h>

#include "net/http_client.hpp"
#include "support/raw_http_server.hpp"

namespace quarn {
namespace {

using testing::RawHttpServer;
using testing::RawReply;
using testing::TlsReply;
using testing::TlsServer;

std::shared_ptr<HttpClient> client_trusting(const std::string& ca_file) {
  HttpConfig config;
  config.ca_file = ca_file;
  return *HttpClient::create(config);
}

TEST(TlsServer, TrustedAuthorityOnlyAndHttpsOnlyRedirects) {
  RawHttpServer plain([](const auto&) { return RawReply::with_body("plain"); });
  TlsServer tls([&](const auto& req) {
    if (req.target == "/to-http") return TlsReply::redirect(plain.url("/x"));
    if (req.target == "/to-https") return TlsReply::redirect("/here");
    return TlsReply::with_body("secure");
  });

  auto untrusted = HttpClient::create(HttpConfig{});
  ASSERT_TRUE(untrusted);
  EXPECT_FALSE((*untrusted)->get(tls.url("/here")));

  auto client = client_trusting(tls.ca_file());
  auto got = client->get(tls.url("/here"));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->body, "secure");

  // Without the rule a redirect may go to plain http; with it, it can't.
  auto open = client->get(tls.url("/to-http"));
  ASSERT_TRUE(open) << open.error().display();
  EXPECT_EQ(open->body, "plain");
  auto strict = client->send(HttpRequest::get(tls.url("/to-http")).only_https_redirects());
  EXPECT_FALSE(strict);
  EXPECT_EQ(plain.request_count(), 1u);
  auto https_hop = client->send(HttpRequest::get(tls.url("/to-https")).only_https_redirects());
  ASSERT_TRUE(https_hop) << https_hop.error().display();
  EXPECT_EQ(https_hop->body, "secure");
}

}  // namespace
}  // namespace quarn
