/*
 * Runs the HTTP client against small servers on the loopback interface, started inside the tests
 * themselves. In most tests a handler turns each request into a canned reply, make_client builds a
 * client, and the test then checks both ends: the result handed to the caller and the requests the
 * server recorded, in order of arrival. Replies can be delayed, cut by a pause, made endless or
 * given a false length, which is how the time-out and size rules are provoked. Handlers capture
 * locals by reference, so whatever they read is declared before the server that calls them.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/raw_http_server.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;

// The check is an EXPECT because ASSERT expands to a plain return, which a function with a return
// value can't contain. The config is taken by value, so a test may go on changing its own copy for
// a second client.
std::shared_ptr<HttpClient> make_client(HttpConfig cfg = {}) {
  auto c = HttpClient::create(std::move(cfg));
  EXPECT_TRUE(c.has_value());
  return *c;
}

TEST(HttpClient, SendsUserAgentAndReportsStatusLengthHeadersAndBody) {
  RawHttpServer server(
      [](const RawRequest&) { return RawReply::text(201, "hello").header("X-Thing", "a b"); });
  auto client = make_client();
  auto r = client->get(server.url("/p?q=1"));
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->content_length, 5u);
  // The server sent X-Thing and the lookup asks for x-thing: header names match whatever their
  // case.
  EXPECT_EQ(r->header("x-thing"), "a b");
  EXPECT_EQ(r->body, "hello");
  auto req = server.requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/p?q=1");
  EXPECT_EQ(req.header("User-Agent"), "quarn-launcher/0.1.9");
}

// One client sends six requests one after another, so the index into reqs is the order of the
// calls below: 0 JSON, 1 form, 2 delete, 3 multipart, 4 and 5 without a body.
TEST(HttpClient, SendsBodiesWithTheirContentTypes) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, ""); });
  auto client = make_client();
  ASSERT_TRUE(client->send(HttpRequest::post(server.url()).json(json::Value{{"a", 1}})));
  ASSERT_TRUE(client->send(
      HttpRequest::put(server.url()).form({{"client_id", "x y"}, {"scope", "a/b&c=d*-._~"}})));
  ASSERT_TRUE(client->send(HttpRequest::del(server.url()).header("X-Extra", "1")));
  ASSERT_TRUE(client->send(HttpRequest::post(server.url())
                               .part({"variant", "slim", std::nullopt, std::nullopt})
                               .part({"file", "PNGDATA", "skin.png", "image/png"})));
  ASSERT_TRUE(client->send(HttpRequest::post(server.url())));
  ASSERT_TRUE(client->send(HttpRequest::put(server.url())));
  auto reqs = server.requests();
  // Must stay an ASSERT: the lines below index up to reqs[5].
  ASSERT_EQ(reqs.size(), 6u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[0].body, R"({"a":1})");
  EXPECT_EQ(reqs[1].method, "PUT");
  EXPECT_EQ(reqs[1].header("Content-Type"), "application/x-www-form-urlencoded");
  // Form encoding turns the space into + and escapes the separators, so the / & = inside the value
  // can't be taken for the form's own. The characters * - . _ stay as they are, while ~ becomes
  // %7E.
  EXPECT_EQ(reqs[1].body, "client_id=x+y&scope=a%2Fb%26c%3Dd*-._%7E");
  EXPECT_EQ(reqs[2].method, "DELETE");
  EXPECT_EQ(reqs[2].header("X-Extra"), "1");
  EXPECT_TRUE(reqs[2].body.empty());
  // A missing header becomes an empty string, which the next check reports as a failure in place
  // of reading an empty optional.
  auto type = reqs[3].header("Content-Type").value_or("");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  // The boundary is chosen by the client, so it is read back from the header: everything after the
  // first = sign.
  auto boundary = type.substr(type.find('=') + 1);
  const auto& body = reqs[3].body;
  EXPECT_NE(body.find("--" + boundary), std::string::npos);
  // The blank line directly after the name shows that a part given neither file name nor type gets
  // no Content-Type line of its own.
  EXPECT_NE(body.find("name=\"variant\"\r\n\r\nslim\r\n"), std::string::npos);
  EXPECT_NE(body.find("name=\"file\"; filename=\"skin.png\"\r\nContent-Type: image/png\r\n\r\n"
                      "PNGDATA"),
            std::string::npos);
  // A POST or PUT without a body says it has none and claims no form type.
  for (std::size_t i : {4u, 5u}) {
    SCOPED_TRACE(reqs[i].method);
    EXPECT_EQ(reqs[i].header("Content-Length"), "0");
    EXPECT_EQ(reqs[i].header("Content-Type"), std::nullopt);
  }
  EXPECT_EQ(reqs[5].method, "PUT");
}

// One server redirects to itself (/same) and to a second server (/away). The token must survive
// the first kind of hop and be dropped on the second.
TEST(HttpClient, BearerTokenIsNotForwardedToAnotherHost) {
  RawHttpServer other([](const RawRequest&) { return RawReply::text(200, "there"); });
  std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/landing";
  RawHttpServer server([&](const RawRequest& r) {
    if (r.target == "/same") return RawReply::text(302, "").header("Location", "/final");
    if (r.target == "/away") return RawReply::text(302, "").header("Location", elsewhere);
    return RawReply::text(200, "here");
  });
  auto client = make_client();
  auto same = client->send(HttpRequest::get(server.url("/same")).bearer("SECRET"));
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->body, "here");
  auto away = client->send(HttpRequest::get(server.url("/away")).bearer("SECRET"));
  ASSERT_TRUE(away.has_value()) << away.error().display();
  EXPECT_EQ(away->body, "there");
  // The response's url is the address that finally answered, not the one asked for.
  EXPECT_EQ(away->url, elsewhere);

  auto reqs = server.requests();
  // Three, because /same costs two requests (/same, then /final) and /away costs one here; its
  // second hop lands on the other server.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer SECRET");
  EXPECT_EQ(reqs[1].header("Authorization"), "Bearer SECRET");  // same host after redirect
  EXPECT_EQ(reqs[2].header("Authorization"), "Bearer SECRET");
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Authorization").has_value());
}

// The caller reads the status: each treats a failure its own way.
TEST(HttpClient, AnErrorStatusIsAnAnswerNotAnError) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(404, "nope"); });
  auto client = make_client();
  auto plain = client->get(server.url("/x"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->status, 404);
  EXPECT_EQ(plain->body, "nope");
}

// The number in the path is the count of redirects still to come: /10 answers 301 ten times, down
// to /0, which answers 200. From /11 an eleventh redirect would be needed, and the client gives an
// error.
TEST(HttpClient, FollowsTenRedirectsButNotEleven) {
  RawHttpServer server([](const RawRequest& r) {
    // Drops the leading slash before the conversion, so "/10" gives 10. The rest of the target
    // must be a number, since std::stoi throws otherwise.
    int n = std::stoi(r.target.substr(1));
    if (n == 0) return RawReply::text(200, "end");
    return RawReply::text(301, "").header("Location", "/" + std::to_string(n - 1));
  });
  auto client = make_client();
  auto ten = client->get(server.url("/10"));
  ASSERT_TRUE(ten.has_value()) << ten.error().display();
  EXPECT_EQ(ten->body, "end");
  auto eleven = client->get(server.url("/11"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_TRUE(eleven.error().is(ErrorKind::Http));
}

TEST(HttpClient, ReusesConnections) {
  RawHttpServer server([](const RawRequest&) { return RawReply::text(200, "x"); });
  auto client = make_client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->get(server.url()));
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  // The first and third request carry the same connection value, so the client kept the connection
  // open between separate calls.
  EXPECT_EQ(reqs[2].connection, reqs[0].connection);
}

TEST(HttpClient, ReadTimeoutLimitsSilenceNotTheWholeTransfer) {
  HttpConfig cfg;
  cfg.read_timeout = 600ms;
  auto client = make_client(cfg);

  RawHttpServer silent([](const RawRequest&) {
    RawReply r = RawReply::text(200, "late");
    // Far longer than the 600 ms limit, so the client has to give up before an answer exists.
    r.delay = 5s;
    return r;
  });
  auto start = std::chrono::steady_clock::now();
  auto r = client->get(silent.url());
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Http));
  EXPECT_NE(r.error().detail().find("timed out"), std::string::npos) << r.error().detail();
  EXPECT_GE(took, 600ms);
  // The upper bound lies below the 5 s delay, which shows that the time-out ended the call and not
  // the late reply. The lower bound above shows that it didn't give up early.
  EXPECT_LT(took, 4s);

  // Silent twice for less than the limit, longer than it in total; each
  // silence has room to spare for a slow machine.
  cfg.read_timeout = 2s;
  auto patient = make_client(cfg);
  RawHttpServer slow([](const RawRequest&) {
    RawReply r = RawReply::text(200, "first-second");
    r.delay = 1100ms;
    // Splits the body after "first-", so there are two silences of 1.1 s: one before the answer
    // and one inside the body. Together they make 2.2 s, over the 2 s limit, yet neither reaches
    // it alone.
    r.pause_after = 6;
    r.pause = 1100ms;
    return r;
  });
  auto ok = patient->get(slow.url());
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  EXPECT_EQ(ok->body, "first-second");
}

TEST(HttpClient, ConnectTimeout) {
  // A listener whose backlog is full leaves new connections unanswered.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one; getsockname below reads it back into addr
  // for the URL.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so connect returns at once; a blocking one would hang the test as soon as the
    // queue is full. Nothing ever accepts these connections, so they keep their places until they
    // are closed.
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(c);
  }
  HttpConfig cfg;
  cfg.connect_timeout = 300ms;
  auto client = make_client(cfg);
  auto start = std::chrono::steady_clock::now();
  auto r = client->get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
  auto took = std::chrono::steady_clock::now() - start;
  // The sockets are closed before the assertions, because a failing ASSERT leaves the test at once
  // and would skip this.
  for (int c : fillers) ::close(c);
  ::close(fd);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Http));
  EXPECT_LT(took, 3s);
}

// The handler returns false on its first piece. That counts as a result, StreamEnd::Stopped, and
// not as an error, and less than the whole 1 MiB body has been handed over by then.
TEST(HttpClient, StreamStopsWhenTheCallerSaysSo) {
  RawHttpServer server(
      [](const RawRequest&) { return RawReply::text(200, std::string(1 << 20, 'x')); });
  auto client = make_client();
  std::size_t seen = 0;
  StreamHandlers h;
  h.on_chunk = [&](std::string_view c) {
    seen += c.size();
    return false;
  };
  auto r = client->stream(HttpRequest::get(server.url()), h);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, StreamEnd::Stopped);
  EXPECT_LT(seen, 1u << 20);
}

// A consumer whose queue is full holds the body back: nothing more of it
// arrives until the transfer is resumed, and then all of it, in order.
TEST(HttpClient, AHeldBackTransferPausesUntilResumed) {
  std::string body(4 << 20, '\0');
  // Within a 4096-byte block the values run in steps of 7, and each block starts one higher than
  // the last: byte 0 is 0, byte 4096 is 1. Neighbouring blocks thus differ, and a lost or swapped
  // one shows in the final comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 4096);
  RawHttpServer server([&](const RawRequest&) { return RawReply::text(200, body); });
  auto client = make_client();
  TransferSet set(*client, 1);
  std::string got;
  bool holding = true;
  StreamHandlers h;
  h.hold_back = [&] { return holding && !got.empty(); };  // from the second piece on
  h.on_chunk = [&](std::string_view c) {
    got.append(c);
    return true;
  };
  auto id = set.add(HttpRequest::get(server.url()), h);
  // Polls until the first piece is in. The test on done ends the loop if the transfer finishes or
  // fails without one, which would otherwise spin for ever.
  std::vector<TransferSet::Done> done;
  while (got.empty() && done.empty()) done = set.poll(10ms);
  const std::size_t first = got.size();
  // Gives the transfer twenty more chances to deliver. The size must not move and the transfer
  // must not end while it is held.
  for (int k = 0; k < 20 && done.empty(); ++k) done = set.poll(1ms);
  ASSERT_TRUE(done.empty());
  EXPECT_EQ(got.size(), first);

  // Cleared before the resume: got is no longer empty, so hold_back would otherwise answer true
  // again.
  holding = false;
  set.resume(id);
  while (done.empty()) done = set.poll(100ms);
  ASSERT_TRUE(done[0].result.has_value()) << done[0].result.error().display();
  EXPECT_EQ(*done[0].result, StreamEnd::Complete);
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not 4 MiB of bytes.
  EXPECT_TRUE(got == body) << got.size() << " of " << body.size();
}

// The limit is 64 << 10 = 65536 bytes. It covers bodies that never end, error pages as well as
// good answers, and lengths merely announced; a body of exactly 65536 bytes still passes.
TEST(HttpClient, HoldsNoBodyPastTheLimit) {
  HttpConfig cfg;
  cfg.body_limit = 64 << 10;
  cfg.read_timeout = 2s;
  auto client = make_client(cfg);
  auto endless = [](int status) {
    RawReply r = RawReply::text(status, "{");
    r.endless = true;
    return r;
  };
  RawReply announced = RawReply::text(200, "{}");
  // One byte over the limit, though the real body is only "{}". The 10 s pause after the first
  // byte outlasts the 2 s read time-out, so the expected message can only come from the announced
  // length. A HEAD answer has no body, so there the same length is accepted.
  announced.content_length = (64 << 10) + 1;
  announced.pause_after = 1;
  announced.pause = 10s;
  struct Case {
    const char* name;
    RawReply reply;
    std::string method;
    bool refused;
  } cases[] = {
      {"endless body", endless(200), "GET", true},
      {"endless error page", endless(500), "POST", true},
      {"announced length", announced, "GET", true},
      {"announced to a HEAD request", announced, "HEAD", false},
      {"exactly the limit", RawReply::text(200, std::string(64 << 10, 'x')), "GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const RawRequest&) { return c.reply; });
    auto r = client->send(HttpRequest::make(c.method, server.url("/answer")));
    if (!c.refused) {
      EXPECT_TRUE(r.has_value()) << r.error().display();
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(),
              "The answer from " + server.url("/answer") + " is larger than 64 KiB.");
  }
}

TEST(HttpClient, TransportFailureIsHttpError) {
  std::string url;
  {
    // The server lives only inside this block. Its URL is kept while its port is given up, so the
    // request below finds nobody to answer.
    RawHttpServer gone([](const RawRequest&) { return RawReply::text(200, ""); });
    url = gone.url();
  }
  auto r = make_client()->get(url);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is(ErrorKind::Http));
  EXPECT_TRUE(r.error().display().starts_with("Network error: ")) << r.error().display();
}

}  // namespace
}  // namespace quarn
