#include "cosmetics/identity_proof.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "commands/contexts.hpp"
#include "cosmetics/cape_server_error.hpp"
#include "cosmetics/session_token.hpp"
#include "net/endpoints.hpp"
#include "support/raw_http_server.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"
#include "util/base64.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

using testing::RawReply;
using testing::RawRequest;

constexpr const char* kToken = "MC-SECRET-TOKEN";
constexpr const char* kPlayerUuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kPlayerDashless = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kCertificatesPath = "/player/certificates";
constexpr const char* kVendorSignature = "VENDOR/SIG+of==";
constexpr const char* kExpiresAt = "2026-12-17T10:00:00.123456Z";
constexpr std::int64_t kExpiresAtMs = 1'797'501'600'123;

// Keys made once per run, written the way the Minecraft services write them
// (PKCS#8 and SubjectPublicKeyInfo PEM), with the forms a proof must refuse.
struct TestKeys {
  std::string private_pem;
  std::string public_pem;
  std::string public_der;
  std::string pkcs1_pem;
  std::string ec_pem;
};

std::string take_bio(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(b);
  return out;
}

const TestKeys& keys() {
  static const TestKeys made = [] {
    TestKeys k;
    EVP_PKEY* rsa = EVP_RSA_gen(2048);
    EVP_PKEY* ec = EVP_EC_gen("P-256");
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(b, rsa, nullptr, nullptr, 0, nullptr, nullptr);
    k.private_pem = take_bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, rsa);
    k.public_pem = take_bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey_traditional(b, rsa, nullptr, nullptr, 0, nullptr, nullptr);
    k.pkcs1_pem = take_bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(b, ec, nullptr, nullptr, 0, nullptr, nullptr);
    k.ec_pem = take_bio(b);
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(rsa, &der);
    k.public_der.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    EVP_PKEY_free(rsa);
    EVP_PKEY_free(ec);
    return k;
  }();
  return made;
}

// RSASSA-PKCS1-v1_5 with SHA-256 under the test's public key.
bool verifies(std::string_view text, const std::string& signature_base64) {
  auto signature = base64_decode(signature_base64);
  if (!signature || signature->size() != 256) return false;
  BIO* b = BIO_new_mem_buf(keys().public_pem.data(), static_cast<int>(keys().public_pem.size()));
  EVP_PKEY* pub = PEM_read_bio_PUBKEY(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = pub && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pub) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()),
                             signature->size(), reinterpret_cast<const unsigned char*>(text.data()),
                             text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pub);
  return ok;
}

json::Value certificates(const std::string& private_pem = keys().private_pem,
                         const std::string& public_pem = keys().public_pem,
                         const std::string& expires_at = kExpiresAt) {
  return {{"keyPair", {{"privateKey", private_pem}, {"publicKey", public_pem}}},
          {"publicKeySignatureV2", kVendorSignature},
          {"expiresAt", expires_at}};
}

// A body line of a PEM text with a space after it.
std::string with_trailing_space(std::string pem) {
  return pem.insert(pem.find('\n', pem.find('\n') + 1), " ");
}

// Nothing of the token or of either private key reaches an error.
void expect_no_secret(const std::string& text) {
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;
  EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
  for (const auto* pem : {&keys().private_pem, &keys().pkcs1_pem, &keys().ec_pem}) {
    auto body_line = pem->substr(pem->find('\n') + 1, 24);
    EXPECT_EQ(text.find(body_line), std::string::npos) << text;
  }
}

struct IdentityProof : ::testing::Test {
  testing::TestApp app;
  testing::SignInServices services;

  void SetUp() override {
    app.state->endpoints.minecraft_services = services.endpoints().minecraft_services;
    answer(certificates());
  }
  void answer(const json::Value& body) { services.answer(kCertificatesPath, 200, body.dump()); }
  Result<json::Value> prove(const std::string& uuid = kPlayerUuid,
                            const std::string& purpose = "auth") {
    return build_proof(quarn::services(*app.state), uuid, kToken, purpose);
  }
  // The error of a proof that must fail, checked to hold no secret.
  Error failure() {
    auto proof = prove();
    EXPECT_FALSE(proof) << (proof ? proof->dump() : "");
    if (proof) return Error::msg("made a proof");
    expect_no_secret(proof.error().display());
    return proof.error();
  }
};

TEST_F(IdentityProof, SignsTheTextWithThePlayersKeyForEitherUuidForm) {
  for (const char* uuid : {kPlayerUuid, kPlayerDashless}) {
    const auto before = unix_time_ms();
    auto proof = prove(uuid, "cape:preset:aurora");
    const auto after = unix_time_ms();
    ASSERT_TRUE(proof) << proof.error().display();
    ASSERT_EQ(proof->size(), 6u);
    EXPECT_EQ((*proof)["uuid"], kPlayerDashless);
    EXPECT_EQ((*proof)["keySignature"], kVendorSignature);
    EXPECT_EQ((*proof)["publicKey"], base64_encode(keys().public_der));
    EXPECT_EQ((*proof)["expiresAt"], kExpiresAtMs);
    ASSERT_TRUE((*proof)["ts"].is_number_integer());
    const auto ts = (*proof)["ts"].get<std::int64_t>();
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, after);
    const auto text = fmt::format("quarn|{}|{}|cape:preset:aurora", kPlayerDashless, ts);
    EXPECT_TRUE(verifies(text, (*proof)["signature"].get<std::string>())) << text;
    EXPECT_FALSE(verifies(text + "\n", (*proof)["signature"].get<std::string>()));

    // Written members in byte order of their keys.
    const auto written = proof->dump();
    std::size_t last = 0;
    for (const char* key : {"\"expiresAt\":", "\"keySignature\":", "\"publicKey\":",
                            "\"signature\":", "\"ts\":", "\"uuid\":"}) {
      auto at = written.find(key);
      ASSERT_NE(at, std::string::npos) << key;
      EXPECT_GE(at, last) << written;
      last = at;
    }
    EXPECT_EQ(written.find(kToken), std::string::npos);
  }
  auto asked = services.requests(kCertificatesPath);
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& req : asked) {
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.header("Authorization"), fmt::format("Bearer {}", kToken));
    EXPECT_EQ(req.body, "");
    EXPECT_EQ(req.header("Content-Length").value_or("0"), "0");
  }
}

TEST_F(IdentityProof, ExpiryInMillisecondsWithTheOffsetApplied) {
  for (const char* expires_at : {kExpiresAt, "2026-12-17T11:00:00.123999+01:00"}) {
    answer(certificates(keys().private_pem, keys().public_pem, expires_at));
    auto proof = prove();
    ASSERT_TRUE(proof) << proof.error().display();
    EXPECT_EQ((*proof)["expiresAt"], kExpiresAtMs) << expires_at;
  }
}

TEST(PemToDer, ArmourLinesDroppedAndTheRestStrictBase64) {
  const auto& lf = keys().public_pem;
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(pem_to_der(lf), keys().public_der);
  EXPECT_EQ(pem_to_der(crlf), keys().public_der);
  EXPECT_EQ(pem_to_der(lf.substr(0, lf.size() - 1)), keys().public_der);  // no final line feed

  struct Case {
    std::string pem;
    std::optional<std::string> der;
  };
  for (const auto& [pem, der] : std::vector<Case>{
           {"-----BEGIN ANY LABEL-----\nQUJD\nREVG\n-----END IT-----\n", "ABCDEF"},
           {"QUI=", "AB"},
           {"", ""},
           {"QUJD \n", std::nullopt},
           {"QU\tJD\n", std::nullopt},
           {"QU\rJD\n", std::nullopt},
           {"QUJD\r", std::nullopt},  // a carriage return ending the text is kept
           {" -----BEGIN X-----\nQUJD\n", std::nullopt},
           {"QUI\n", std::nullopt},   // padding left out
           {"QUJ=\n", std::nullopt},  // stray bits in the last character
       })
    EXPECT_EQ(pem_to_der(pem), der) << pem;
}

TEST_F(IdentityProof, EveryUnreadableKeyGivesOneMessage) {
  struct Case {
    const char* what;
    json::Value body;
  };
  const auto& k = keys();
  for (const auto& [what, body] : std::vector<Case>{
           {"private key line with a space", certificates(with_trailing_space(k.private_pem))},
           {"public key line with a space",
            certificates(k.private_pem, with_trailing_space(k.public_pem))},
           {"time without an offset",
            certificates(k.private_pem, k.public_pem, "2026-12-17T10:00:00")},
           {"bare PKCS#1 key", certificates(k.pkcs1_pem)},
           {"EC key in PKCS#8", certificates(k.ec_pem)},
           {"not a key at all",
            certificates("-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----")},
           {"key followed by stray bytes",
            certificates("-----BEGIN PRIVATE KEY-----\n" +
                         base64_encode(*pem_to_der(k.private_pem) + "abc") +
                         "\n-----END PRIVATE KEY-----\n")},
           {"bad key and bad time", certificates(k.pkcs1_pem, k.public_pem, "tomorrow")},
       }) {
    answer(body);
    auto e = failure();
    EXPECT_TRUE(e.is(ErrorKind::Msg)) << what;
    EXPECT_EQ(e.display(), "Mojang sent an unreadable key.") << what;
  }
}

TEST_F(IdentityProof, AnswersThatAreNotCertificatesAreDecodeErrors) {
  auto extra = certificates();
  extra["refreshedAfter"] = "soon";
  extra["keyPair"]["comment"] = 5;
  answer(extra);
  EXPECT_TRUE(prove());

  auto unsigned_with_bad_key = certificates(keys().pkcs1_pem);
  unsigned_with_bad_key.erase("publicKeySignatureV2");
  auto key_as_text = certificates();
  key_as_text["keyPair"] = keys().private_pem;
  auto repeated = certificates().dump();
  repeated.insert(repeated.size() - 1, R"(,"expiresAt":"2030-01-01T00:00:00Z")");

  struct Case {
    std::string body;
    const char* reason;
  };
  for (const auto& [body, reason] : std::vector<Case>{
           {unsigned_with_bad_key.dump(), "missing field `publicKeySignatureV2`"},
           {repeated, "duplicate field `expiresAt`"},
           {key_as_text.dump(), "invalid type: string, expected struct KeyPair"},
           {json::Value(keys().private_pem).dump(),
            "invalid type: string, expected struct Certificates"},
           {R"({"keyPair":{"privateKey":1,"publicKey":""},"publicKeySignatureV2":"",)"
            R"("expiresAt":""})",
            "invalid type: integer `1`, expected a string"},
           {"not json", "expected"},
       }) {
    services.answer(kCertificatesPath, 200, body);
    auto e = failure();
    EXPECT_TRUE(e.is(ErrorKind::Http)) << reason;
    EXPECT_TRUE(e.display().starts_with("Network error: error decoding response body: "))
        << e.display();
    EXPECT_NE(e.display().find(reason), std::string::npos) << e.display();
  }
}

TEST_F(IdentityProof, ARefusedAnswerNamesItsStatus) {
  for (auto [status, text] : std::vector<std::pair<int, std::string>>{
           {403, "403 Forbidden"}, {401, "401 Unauthorized"}, {599, "599 <unknown status code>"}}) {
    services.answer(kCertificatesPath, status, certificates().dump());
    auto e = failure();
    EXPECT_EQ(e.display(), fmt::format("Mojang didn't hand out this account's key ({}). Try "
                                       "signing in again.",
                                       text));
  }
}

TEST(CapeServerError, TheServicesOwnTextElseTheStatus) {
  struct Case {
    long status;
    std::string body;
    std::string message;
  };
  const std::string fallback = "Quarn's cape server answered 429 Too Many Requests.";
  for (const auto& [status, body, message] : std::vector<Case>{
           {429, R"({"error":"Slow down, \"Steve\"."})", "Slow down, \"Steve\"."},
           {429, R"({"error":""})", ""},
           {429, R"({"error":5})", fallback},
           {429, R"({"message":"no"})", fallback},
           {429, "", fallback},
           {429, R"(["error"])", fallback},
           {429, R"("error")", fallback},
           {503, "<html>busy</html>", "Quarn's cape server answered 503 Service Unavailable."},
       }) {
    HttpResponse reply;
    reply.status = status;
    reply.body = body;
    auto e = cape_server_error(reply);
    EXPECT_TRUE(e.is(ErrorKind::Msg));
    EXPECT_EQ(e.display(), message) << body;
  }
}

// The launch's sign-in with the proof maker its install step put in place.
TEST_F(IdentityProof, TheLaunchSignsInToTheCosmeticsServiceWithAProof) {
  testing::RawHttpServer cosmetics{[](const RawRequest&) {
    return RawReply::text(200, R"({"token":"COSMETICS-1","expiresIn":86400000})");
  }};
  app.state->endpoints.cosmetics = *parse_endpoint(cosmetics.url(""));

  const CosmeticsAuth auth{quarn::services(*app.state), *app.state->cosmetics_session,
                           app.state->seams.proof};
  EXPECT_EQ(cosmetics_token(auth, kPlayerUuid, "Steve", kToken), "COSMETICS-1");
  ASSERT_EQ(cosmetics.request_count(), 1u);
  const auto sent = cosmetics.requests()[0];
  EXPECT_EQ(sent.target, "/v1/auth");
  EXPECT_FALSE(sent.header("Authorization"));
  EXPECT_EQ(sent.body.find(kToken), std::string::npos);
  auto body = json::Value::parse(sent.body);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body["name"], "Steve");
  const auto& proof = body["proof"];
  ASSERT_TRUE(proof.is_object());
  EXPECT_EQ(proof["uuid"], kPlayerDashless);
  EXPECT_TRUE(
      verifies(fmt::format("quarn|{}|{}|auth", kPlayerDashless, proof["ts"].get<std::int64_t>()),
               proof["signature"].get<std::string>()));
  EXPECT_EQ(services.count(kCertificatesPath), 1u);
}

}  // namespace
}  // namespace quarn
