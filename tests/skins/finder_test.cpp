// Skins found by player name and by link, through the router, against the
// game services, the session server and an https file host on loopback.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "net/http_client.hpp"
#include "skins/link_name.hpp"
#include "support/png_header.hpp"
#include "support/raw_http_server.hpp"
#include "support/session_server.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"
#include "support/tls_server.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

using testing::error_text;

using testing::png_header;

using json::Value;
using testing::RawReply;
using testing::RawRequest;
using testing::SessionServer;
using testing::SignInServices;
using testing::TestApp;
using testing::TlsReply;
using testing::TlsServer;

// The player's name is appended directly, giving for example
// `/minecraft/profile/lookup/name/steve`.
constexpr const char* kLookup = "/minecraft/profile/lookup/name/";
// The largest body accepted for a link: exactly this many bytes pass, one more does not.
constexpr std::size_t kMiB = 1'048'576;

// A valid 64×64 header followed by zeros up to `size`. The size must not be below the header's
// length, or `resize` would cut the header instead of padding it.
std::string padded_png(std::size_t size) {
  std::string out = png_header(64, 64);
  out.resize(size, '\0');
  return out;
}

std::string data_url(const std::string& bytes) {
  return "data:image/png;base64," + base64_encode(bytes);
}

// The reply as exact text, so key order is checked too. Nothing is escaped, so names passed here
// must need no escaping.
std::string found_json(const std::string& name, const std::string& source, const std::string& bytes,
                       const std::string& model) {
  return fmt::format(R"({{"name":"{}","source":"{}","dataUrl":"{}","model":"{}"}})", name, source,
                     data_url(bytes), model);
}

// Sends the app's requests to three loopback servers: the name lookup goes to `services`, the
// profile with its textures to `session`, and the image to `files`. Tests script the answers
// first, then call `find` or `fetch`, and read the servers' request logs last.
struct FinderTest : ::testing::Test {
  SignInServices services;
  SessionServer session;
  TlsServer files;
  // Last made, first gone: the client lets go of its kept connections before
  // the servers stop.
  TestApp app{false};

  void SetUp() override {
    HttpConfig config;
    config.ca_file = files.ca_file();
    // Replaces the app's client with one that is given the test server's CA file, which the https
    // downloads from `files` rely on.
    app.state->client = *HttpClient::create(config);
    app.state->endpoints.minecraft_services = services.endpoints().minecraft_services;
    app.state->endpoints.session_server = session.endpoint();
    // Only the host is compared: a plain link to it is fetched over https.
    app.state->endpoints.textures = Endpoint{"https", "127.0.0.1", files.port(), ""};
  }

  void lookup_answers(const std::string& name, RawReply reply) {
    services.script(kLookup + name, {std::move(reply)});
  }
  // Steve is found with id `id`; his textures document is `textures`.
  void steve(const std::string& textures, const std::string& id = "5e7e") {
    lookup_answers("steve", RawReply::with_body(R"({"id":")" + id + R"(","name":"Steve"})"));
    session.set_textures(id, textures);
  }
  // The `metadata` text is pasted in right after the url's closing quote, so it must be empty or
  // start with a comma and close its own braces, as `,"metadata":{"model":"slim"}` does. The three
  // braces at the end close SKIN, textures and the document.
  std::string skin_document(const std::string& path, const std::string& metadata = "") {
    return R"({"textures":{"SKIN":{"url":"http://127.0.0.1:)" + std::to_string(files.port()) +
           path + '"' + metadata + "}}}";
  }
  Reply find(const std::string& name) { return app.invoke("find_player_skin", {{"name", name}}); }
  Reply fetch(const std::string& url) { return app.invoke("fetch_skin_link", {{"url", url}}); }
};

TEST_F(FinderTest, FindsAPlayersSkinUnderTheNameTheServiceKeeps) {
  const std::string skin = png_header(64, 64);
  files.serve("/texture/steve", skin);
  // The id travels as one path segment, whatever it holds.
  lookup_answers("steve", RawReply::with_body(R"({"id":"5e/7e","name":"Steve"})"));
  // The profile is registered under the escaped id because the slash must arrive as `%2F`. Sent as
  // it is, it would split the id into two path segments.
  session.set_textures("5e%2F7e",
                       skin_document("/texture/steve", R"(,"metadata":{"model":"slim"})"));

  Reply r = find(" \u3000steve\t");
  ASSERT_TRUE(r.ok) << r.json;
  // The reply carries the service's spelling, `Steve`, not the `steve` that was typed.
  EXPECT_EQ(r.json, found_json("Steve", "player", skin, "slim"));

  auto lookups = services.requests(std::string(kLookup) + "steve");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].header("Authorization"), std::nullopt);
  auto profiles = session.requests();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].target, "/session/minecraft/profile/5e%2F7e");
  EXPECT_EQ(profiles[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(files.count("/texture/steve"), 1u);  // the http texture address came over https
}

TEST_F(FinderTest, ModelIsSlimOnlyForTheExactWord) {
  // A 64×32 image is used for all the cases, and the last one still gives slim: the metadata
  // decides the model, not the image's shape.
  files.serve("/texture/steve", png_header(64, 32));
  // Other capitals, a number, or text in place of the metadata object all fall back to classic and
  // none of them is an error.
  for (const auto& [metadata, model] : std::vector<std::pair<std::string, std::string>>{
           {"", "classic"},
           {R"(,"metadata":{"model":"SLIM"})", "classic"},
           {R"(,"metadata":{"model":1})", "classic"},
           {R"(,"metadata":"slim")", "classic"},
           {R"(,"metadata":{"model":"slim"})", "slim"},
       }) {
    steve(skin_document("/texture/steve", metadata));
    Reply r = find("steve");
    ASSERT_TRUE(r.ok) << metadata << ": " << r.json;
    EXPECT_EQ(Value::parse(r.json)["model"], model) << metadata;
  }
}

TEST_F(FinderTest, BadPlayerNamesAreRefusedWithoutARequest) {
  // The long name has 17 letters, one over the limit. A name of blanks counts as empty once
  // trimmed, and a letter outside ASCII is refused.
  for (const std::string name : {"", "   ", "abcdefghijklmnopq", "St\u00e9ve", "a-b", "a b"}) {
    EXPECT_EQ(error_text(find(name)), "Player names are 1 to 16 letters, numbers or underscores.")
        << name;
    EXPECT_EQ(services.count(kLookup + name), 0u) << name;
  }
  EXPECT_EQ(services.count(kLookup), 0u);
  // A request for `a b` would carry the space as `%20`, so the count under the plain name in the
  // loop could miss it.
  EXPECT_EQ(services.count(std::string(kLookup) + "a%20b"), 0u);
}

TEST_F(FinderTest, LookupStatusesHaveTheirOwnMessages) {
  // 204 and 404 both mean that there is no such player. 201 fails although its body is a good
  // answer, because the lookup doesn't take just any success status.
  for (const auto& [status, body, message] : std::vector<std::tuple<int, std::string, std::string>>{
           {204, "", "No Minecraft player is called steve."},
           {404, R"({"error":"nope"})", "No Minecraft player is called steve."},
           {429, "", "Too many lookups in a row. Wait a few seconds and try again."},
           {500, "", "Mojang's player lookup isn't answering right now (500)."},
           {201, R"({"id":"5e7e","name":"Steve"})",
            "Mojang's player lookup isn't answering right now (201)."},
       }) {
    lookup_answers("steve", RawReply::text(status, body));
    EXPECT_EQ(error_text(find("  steve ")), message) << status;
  }
  // A failed lookup ends the search before any profile is asked for.
  EXPECT_TRUE(session.requests().empty());
}

TEST_F(FinderTest, UnreadableAnswersAreNetworkErrors) {
  // Missing fields, a repeated key, a number as the id and text that isn't JSON are all refused as
  // a whole; no part of such an answer is used.
  for (const std::string body : {"{}", R"({"id":"5e7e"})", R"({"id":"5e7e","name":"A","name":"B"})",
                                 R"({"id":5,"name":"Steve"})", "not json"}) {
    lookup_answers("steve", RawReply::with_body(body));
    EXPECT_TRUE(
        error_text(find("steve")).starts_with("Network error: error decoding response body"))
        << body;
  }
  // From here the lookup succeeds, so the errors below come from the profile.
  lookup_answers("steve", RawReply::with_body(R"({"id":"5e7e","name":"Steve"})"));
  // An empty body, a property without a value, and an object where the list belongs. These are
  // errors, unlike a well-formed profile that merely has no usable textures.
  for (const std::string body :
       {"", R"({"properties":[{"name":"textures"}]})", R"({"properties":{}})"}) {
    session.answer_profile("5e7e", RawReply::with_body(body));
    EXPECT_TRUE(
        error_text(find("steve")).starts_with("Network error: error decoding response body"))
        << body;
  }
  RawReply dropped;
  // The connection is dropped instead of answered, so there is no status to report. Only the start
  // of the message is compared.
  dropped.drop = true;
  lookup_answers("steve", dropped);
  EXPECT_TRUE(error_text(find("steve")).starts_with("Network error: ")) << "dropped";
}

TEST_F(FinderTest, AFailedProfileNamesThePlayerAndTheStatus) {
  lookup_answers("steve", RawReply::with_body(R"({"id":"5e7e","name":"Steve"})"));
  session.answer_profile("5e7e", RawReply::text(503, ""));
  // The name in the message is the one from the lookup's answer, and the address includes the port
  // of this run's server, so it has to be built here.
  EXPECT_EQ(error_text(find("steve")),
            "Couldn't read Steve's profile: HTTP status server error (503 Service Unavailable) for "
            "url (" +
                session.url("/session/minecraft/profile/5e7e") + ")");
}

TEST_F(FinderTest, NoUsableTexturesMeansADefaultSkin) {
  // A document that would lead to a real skin. The cases that carry it must therefore fail because
  // of what surrounds it, not because of its content.
  const std::string good = base64_encode(skin_document("/texture/steve"));
  files.serve("/texture/steve", png_header(64, 64));
  // `properties` is pasted in after the name and so must be empty or begin with a comma.
  auto profile = [](const std::string& properties) {
    return R"({"id":"5e7e","name":"Steve")" + properties + "}";
  };
  auto textures = [](const std::string& value) {
    return R"({"name":"textures","value":")" + value + R"("})";
  };
  std::string unpadded = good;
  while (unpadded.ends_with('=')) unpadded.pop_back();
  // Base64 pads only when the length isn't a multiple of three. With a five-digit port the
  // document has 68 bytes, which is 22 × 3 + 2, so it ends in one `=`. If the path were changed to
  // give a multiple of three, the unpadded case would test nothing.
  ASSERT_NE(unpadded, good) << "the fixture must need padding";
  // All of these end in the same message: no property list, an empty one, a name in the wrong
  // case, base64 without its padding, a value that isn't JSON, no SKIN entry, a number as the url,
  // and a repeated url key. In the unpadded case a good property follows the bad one and must not
  // be tried.
  for (const std::string& body : std::vector<std::string>{
           profile(""),
           profile(R"(,"properties":[])"),
           profile(R"(,"properties":[{"name":"TEXTURES","value":")" + good + R"("}])"),
           // Only the first textures property counts.
           profile(R"(,"properties":[)" + textures(unpadded) + "," + textures(good) + "]"),
           profile(R"(,"properties":[)" + textures(base64_encode("{not json")) + "]"),
           profile(R"(,"properties":[)" + textures(base64_encode(R"({"textures":{}})")) + "]"),
           profile(R"(,"properties":[)" +
                   textures(base64_encode(R"({"textures":{"SKIN":{"url":7}}})")) + "]"),
           profile(R"(,"properties":[)" +
                   textures(base64_encode(
                       R"({"textures":{"SKIN":{"url":"https://a/x","url":"https://a/y"}}})")) +
                   "]"),
       }) {
    lookup_answers("steve", RawReply::with_body(R"({"id":"5e7e","name":"Steve"})"));
    session.answer_profile("5e7e", RawReply::with_body(body));
    EXPECT_EQ(error_text(find("steve")), "Steve uses one of Minecraft's default skins.") << body;
  }
  // The image is there to be served, so a zero count shows that the good document was not used in
  // any of the cases.
  EXPECT_EQ(files.count("/texture/steve"), 0u);
}

TEST_F(FinderTest, ASkinImageThatCantBeFetchedIsSaidSo) {
  // Nothing is served under this path, so the lookup and the profile succeed and only the image
  // fails.
  steve(skin_document("/texture/gone"));
  EXPECT_EQ(error_text(find("steve")), "Couldn't download that skin. Try again in a moment.");
}

TEST_F(FinderTest, FetchesAnHttpsLinkAndNamesTheSkinAfterIt) {
  const std::string skin = png_header(64, 32);
  files.serve("/skins/Cool_Skin-v2.png", skin);
  // Links are trimmed like names, including the no-break space in front.
  Reply r = fetch("\u00a0 " + files.url("/skins/Cool_Skin-v2.png") + " ");
  ASSERT_TRUE(r.ok) << r.json;
  // The name comes from the link's last segment: `Cool_Skin-v2.png` loses its ending, and the
  // underscore and the hyphen become spaces.
  EXPECT_EQ(r.json, found_json("Cool Skin v2", "link", skin, "classic"));
  EXPECT_EQ(files.requests().back().header("Authorization"), std::nullopt);
}

TEST_F(FinderTest, PlainHttpGoesOnlyToTheTextureHostAndThenOverHttps) {
  const std::string skin = png_header(64, 64);
  files.serve("/texture/steve.png", skin);
  const std::string port = std::to_string(files.port());
  // The scheme is recognised in capitals. This server speaks only TLS, so a reply proves that the
  // plain link was upgraded.
  Reply r = fetch("HTTP://127.0.0.1:" + port + "/texture/steve.png");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, found_json("steve", "link", skin, "classic"));
  ASSERT_EQ(files.count("/texture/steve.png"), 1u);

  // `localhost` may reach the same machine, but the host is compared as written, so it isn't the
  // texture host. The last two entries are spelled out as `std::string` because the elements of a
  // braced list in a range `for` must share one type.
  for (const std::string& link :
       {"http://localhost:" + port + "/texture/steve.png", "ftp://127.0.0.1:" + port + "/x.png",
        std::string("mailto:steve@example.com"), std::string("file:///etc/passwd")})
    EXPECT_EQ(error_text(fetch(link)), "Only secure (https) links are supported.") << link;
  // These don't parse as links at all: no scheme, no host, or a port above 65535. They get a
  // different message from well-formed links with a scheme that isn't supported.
  for (const std::string link : {"", "not a link", "https://", "http:", "//127.0.0.1/x.png",
                                 "https://127.0.0.1:99999/x.png"})
    EXPECT_EQ(error_text(fetch(link)), "That isn't a valid link.") << link;
  // The one request is the successful fetch above; the ten refused links sent nothing.
  EXPECT_EQ(files.requests().size(), 1u);
}

TEST_F(FinderTest, RedirectsMayOnlyLeadToHttps) {
  const std::string skin = png_header(64, 64);
  // A plain http server with a good skin. If the redirect to it were followed, the fetch would
  // succeed and the request would show in its log.
  testing::RawHttpServer plain([&](const RawRequest&) { return RawReply::with_body(skin); });
  files.set_handler([&](const RawRequest& req) {
    if (req.target == "/to-https") return TlsReply::redirect(files.url("/skin.png"));
    if (req.target == "/to-http") return TlsReply::redirect(plain.url("/skin.png"));
    return TlsReply::with_body(skin);
  });
  Reply followed = fetch(files.url("/to-https"));
  ASSERT_TRUE(followed.ok) << followed.json;
  // The name is taken from the link that was given, `/to-https`, and not from `/skin.png`, where
  // the redirect led.
  EXPECT_EQ(Value::parse(followed.json)["name"], "to https");

  EXPECT_TRUE(error_text(fetch(files.url("/to-http"))).starts_with("Network error: "));
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(FinderTest, LinkBodiesAreCappedAtOneMebibyte) {
  struct Case {
    std::size_t size;
    bool declared;
    bool ok;
  };
  // Both sides of the limit, 1,048,576 and 1,048,577 bytes, each with and without a declared
  // length. Without one the size is known only from the bytes received, so a check of the header
  // alone would let the larger bodies through.
  for (const Case c : {Case{kMiB, true, true}, Case{kMiB, false, true}, Case{kMiB + 1, true, false},
                       Case{kMiB + 1, false, false}, Case{2'000'000, true, false},
                       Case{2'000'000, false, false}}) {
    // The case is captured by value because the handler is kept by the server and runs outside
    // this scope.
    files.set_handler([c](const RawRequest&) {
      // The body starts with a whole PNG header, so the sizes within the limit are accepted as
      // skins and the others fail for their size alone.
      TlsReply reply = TlsReply::with_body(padded_png(c.size));
      reply.undeclared_length = !c.declared;
      return reply;
    });
    Reply r = fetch(files.url("/big.png"));
    if (c.ok)
      EXPECT_TRUE(r.ok) << c.size << " declared " << c.declared << ": " << r.json.substr(0, 200);
    else
      EXPECT_EQ(error_text(r), "That file is too big to be a Minecraft skin.")
          << c.size << " declared " << c.declared;
  }
  // The head alone decides: behind it comes a whole skin, and then the
  // connection is cut.
  files.set_handler([](const RawRequest&) {
    TlsReply reply = TlsReply::with_body(png_header(64, 64));
    reply.declared_length = 2'000'000;
    return reply;
  });
  EXPECT_EQ(error_text(fetch(files.url("/big.png"))),
            "That file is too big to be a Minecraft skin.");
}

TEST_F(FinderTest, LinkAnswersThatAreNoSkin) {
  const std::string not_png =
      "That link isn't a PNG image. On skin sites, copy the link of the Download button.";
  // The length is given because the literal contains zero bytes; without it the string would end
  // after the first four.
  std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
  // Brings the body to 220 bytes, so it is refused for what it is and not for being too short.
  jpeg += std::string(200, '\0');
  std::string no_ihdr = png_header(64, 64);
  // In a PNG the type of the first chunk is at bytes 12 to 15, after the 8-byte signature and the
  // 4-byte length. The signature stays right, but the first chunk is no longer IHDR.
  no_ihdr.replace(12, 4, "IDAT");
  // The height ends with byte 24 of a PNG, so 23 bytes cut it short. An empty 204 counts as a
  // success whose body isn't a PNG. The last two cases carry a good image, which shows that an
  // error status is reported whatever the body holds.
  for (const auto& [body, status, message] : std::vector<std::tuple<std::string, int, std::string>>{
           {jpeg, 200, not_png},
           {png_header(64, 64).substr(0, 23), 200, not_png},
           {no_ihdr, 200, not_png},
           {"", 204, not_png},
           {png_header(32, 32), 200,
            "Minecraft skins must be 64\u00d764 or 64\u00d732 pixels; this image is "
            "32\u00d732."},
           {png_header(64, 64), 404,
            "Couldn't download that link: HTTP status client error (404 Not Found) for url (" +
                files.url("/thing.png") + ")"},
           {png_header(64, 64), 502,
            "Couldn't download that link: HTTP status server error (502 Bad Gateway) for url (" +
                files.url("/thing.png") + ")"},
       }) {
    files.set_handler(
        [body, status](const RawRequest&) { return TlsReply::with_body(body, status); });
    EXPECT_EQ(error_text(fetch(files.url("/thing.png"))), message) << status;
  }
}

TEST(SkinNameFromLink, TakesTheLastSegmentAsWritten) {
  const std::string hex64(64, 'a');
  const std::string hex40 = "0123456789abcdefABCDEF0123456789abcdef01";
  // Only the exact ending `.png` is removed, as often as it occurs, and `%20` is not decoded. A
  // segment of 40 hex digits is taken for a hash and gets the default name; with one `g` in it,
  // the same length is kept. Other names may have up to 40 characters, and 41 fall back to the
  // default. `_-_` becomes three spaces, which are neither trimmed nor replaced.
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {"/skins/Cool_Skin-v2.png", "Cool Skin v2"},
           {"/skin.png.png", "skin"},
           {"/my%20skin.png", "my%20skin"},
           {"/Skin.PNG", "Skin.PNG"},
           {"/a/b/" + hex64, "Skin from link"},
           {"/texture/" + hex40 + ".png", "Skin from link"},
           {"/texture/" + hex40.substr(1) + "g", hex40.substr(1) + "g"},
           {"/skins/", "Skin from link"},
           {"/.png", "Skin from link"},
           {"/" + std::string(40, 'x'), std::string(40, 'x')},
           {"/" + std::string(41, 'x'), "Skin from link"},
           {"/_-_", "   "},
       }) {
    EXPECT_EQ(skin_name_from_link_path(path), name) << path;
  }
}

}  // namespace
}  // namespace quarn
