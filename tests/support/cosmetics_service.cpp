/*
 * Answers the cosmetics endpoints from memory and checks the signed proofs that come with changes.
 * A request enters through reply_for, which counts it, may hold it until enough others have come,
 * and then takes a scripted reply or passes it to serve. There the proof is checked before a cape
 * is changed or a token handed out, and refusals are noted for the test to read. One mutex guards
 * the scripts, capes, tokens and counters shared by the test and the server's handler.
 */
#include "support/cosmetics_service.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "util/base64.hpp"
#include "util/clock.hpp"
#include "util/hash.hpp"

namespace quarn::testing {

using json::Value;

namespace {

// Takes ownership of the BIO. The bytes belong to it, so they are copied out before it is freed,
// and the caller needs a new BIO for the next key.
std::string take_bio(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(b);
  return out;
}

bool signature_holds(std::string_view public_der, std::string_view text,
                     std::string_view signature) {
  // d2i_PUBKEY moves the pointer it is given, hence the separate variable. A key that does not
  // parse gives null, which ends the && chain below before any verification.
  const auto* p = reinterpret_cast<const unsigned char*>(public_der.data());
  EVP_PKEY* pub = d2i_PUBKEY(nullptr, &p, static_cast<long>(public_der.size()));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = pub && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pub) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()),
                             signature.size(), reinterpret_cast<const unsigned char*>(text.data()),
                             text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pub);
  return ok;
}

RawReply json_reply(int status, const Value& body) {
  return RawReply::text(status, body.dump()).header("Content-Type", "application/json");
}

RawReply refusal(int status, const std::string& why) {
  return json_reply(status, {{"error", why}});
}

std::string path_of(const std::string& target) {
  return target.substr(0, target.find('?'));
}

}  // namespace

// The key pair is generated on the first call and kept, so every caller in the run signs and
// checks with the same one.
const PlayerKeys& player_keys() {
  static const PlayerKeys made = [] {
    PlayerKeys k;
    EVP_PKEY* rsa = EVP_RSA_gen(2048);
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(b, rsa, nullptr, nullptr, 0, nullptr, nullptr);
    k.private_pem = take_bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, rsa);
    k.public_pem = take_bio(b);
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, which is why it is released
    // with OPENSSL_free.
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(rsa, &der);
    k.public_der.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    EVP_PKEY_free(rsa);
    return k;
  }();
  return made;
}

std::string certificates_json(const PlayerKeys& keys) {
  return Value{{"keyPair", {{"privateKey", keys.private_pem}, {"publicKey", keys.public_pem}}},
               {"publicKeySignatureV2", "VENDOR-SIGNATURE"},
               {"expiresAt", "2099-01-01T00:00:00Z"}}
      .dump();
}

// Returns the first fault found, from shape to key to signature. Exactly six members, each of the
// six named below, leaves no room for an extra one.
std::string proof_fault(const Value& proof, std::string_view purpose, std::string_view public_der) {
  if (!proof.is_object() || proof.size() != 6) return "the proof is not an object of six members";
  for (const char* key : {"uuid", "publicKey", "keySignature", "signature"})
    if (!proof.contains(key) || !proof[key].is_string())
      return fmt::format("the proof's {} is not a string", key);
  for (const char* key : {"ts", "expiresAt"})
    if (!proof.contains(key) || !proof[key].is_number_integer())
      return fmt::format("the proof's {} is not an integer", key);
  auto key = base64_decode(proof["publicKey"].get<std::string>());
  // The member holds base64 of the bare DER, not PEM text, and must match the expected key byte
  // for byte.
  if (!key || *key != public_der) return "the proof names another key";
  auto signature = base64_decode(proof["signature"].get<std::string>());
  if (!signature) return "the signature is not base64";
  // The purpose is part of the signed text, as in "quarn|UUID|1234|auth", so a proof made for
  // signing in does not hold for a deletion.
  std::string text = fmt::format("quarn|{}|{}|{}", proof["uuid"].get<std::string>(),
                                 proof["ts"].get<std::int64_t>(), purpose);
  if (!signature_holds(public_der, text, *signature))
    return fmt::format("the signature does not hold for {}", purpose);
  return {};
}

Value sample_cape(const std::string& id) {
  // Names under .invalid never resolve, so this picture cannot be fetched; inline_uploads() is for
  // pages that must show one.
  return {{"id", id},    {"url", "https://cosmetics.invalid/capes/" + id + ".png"},
          {"w", 64},     {"h", 32},
          {"frames", 1}, {"delay", 100}};
}

// server_ is declared last in the class and so is built last: the handler finds the mutex, presets
// and stats ready from its first request.
CosmeticsService::CosmeticsService()
    : presets_(Value::array({{{"slug", "aurora"}, {"name", "Aurora"}, {"cape", sample_cape()}}})),
      stats_({{"online", 3}, {"players", 42}}),
      server_([this](const RawRequest& req) { return reply_for(req); }) {}

// This body runs before any member is destroyed, so requests held in reply_for are woken while the
// lock, the condition and the server still exist.
CosmeticsService::~CosmeticsService() {
  std::lock_guard lock(m_);
  stopping_ = true;
  arrived_.notify_all();
}

void CosmeticsService::script(const std::string& path, std::vector<RawReply> replies) {
  std::lock_guard lock(m_);
  scripts_[path] = std::move(replies);
  // A new script starts from its first reply, even when an earlier one for this path was partly
  // used.
  served_[path] = 0;
}

void CosmeticsService::require_key(std::string public_der) {
  std::lock_guard lock(m_);
  key_der_ = std::move(public_der);
}

void CosmeticsService::hold_until(std::size_t n, std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_);
  // arrivals_ is not reset here, so requests that came before this call count towards n.
  hold_for_ = n;
  hold_timeout_ = timeout;
}

void CosmeticsService::set_presets(Value presets) {
  std::lock_guard lock(m_);
  presets_ = std::move(presets);
}

void CosmeticsService::set_stats(Value stats) {
  std::lock_guard lock(m_);
  stats_ = std::move(stats);
}

void CosmeticsService::set_cape(const std::string& dashless_uuid, Value cape) {
  std::lock_guard lock(m_);
  capes_[dashless_uuid] = std::move(cape);
}

std::optional<Value> CosmeticsService::cape_of(const std::string& dashless_uuid) const {
  std::lock_guard lock(m_);
  auto it = capes_.find(dashless_uuid);
  if (it == capes_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> CosmeticsService::tokens() const {
  std::lock_guard lock(m_);
  return tokens_;
}

std::vector<std::string> CosmeticsService::refusals() const {
  std::lock_guard lock(m_);
  return refusals_;
}

std::vector<RawRequest> CosmeticsService::requests(std::string_view path) const {
  std::vector<RawRequest> out;
  // The query is ignored: a request for /v1/stats?x=1 is found under /v1/stats.
  for (auto& r : server_.requests())
    if (path_of(r.target) == path) out.push_back(r);
  return out;
}

Endpoint CosmeticsService::endpoint() const {
  return Endpoint{"http", "127.0.0.1", server_.port(), ""};
}

std::string CosmeticsService::endpoints_json() const {
  return fmt::format(R"({{"cosmetics":"http://127.0.0.1:{}"}})", server_.port());
}

RawReply CosmeticsService::reply_for(const RawRequest& req) {
  // The lock is kept until the reply is made, which serve and check rely on; only the wait below
  // lets go of it, so that other requests can arrive.
  std::unique_lock lock(m_);
  ++arrivals_;
  arrived_.notify_all();
  if (hold_for_ > 0 &&
      !arrived_.wait_for(lock, hold_timeout_, [&] { return stopping_ || arrivals_ >= hold_for_; }))
    return refusal(504, fmt::format("only {} of {} requests came together", arrivals_, hold_for_));
  // A scripted reply goes out before serve is reached, so no proof is checked and no cape changes.
  // An empty script falls through to the service's own answer.
  auto it = scripts_.find(path_of(req.target));
  if (it != scripts_.end() && !it->second.empty()) {
    std::size_t& n = served_[it->first];
    // With two replies, successive requests take indexes 0, 1, 1, 1.
    const RawReply r = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    return r;
  }
  return serve(req);
}

// Needs the lock held, as it adds to refusals_. Until require_key has been called, any proof
// passes.
std::optional<std::string> CosmeticsService::check(const Value& proof, const std::string& purpose) {
  if (!key_der_) return std::nullopt;
  auto fault = proof_fault(proof, purpose, *key_der_);
  if (fault.empty()) return std::nullopt;
  refusals_.push_back(fault);
  return fault;
}

// Called with the lock held.
RawReply CosmeticsService::serve(const RawRequest& req) {
  const std::string path = path_of(req.target);
  if (req.header("Authorization")) {
    refusals_.push_back("an Authorization header came to " + path);
    return refusal(400, "This service takes no Authorization header.");
  }
  if (req.method == "GET" && path == "/v1/presets") return json_reply(200, {{"presets", presets_}});
  if (req.method == "GET" && path == "/v1/stats") return json_reply(200, stats_);
  // An unknown player is no error: the answer is 200 with a null cape.
  if (req.method == "GET" && path.starts_with("/v1/players/")) {
    auto it = capes_.find(path.substr(std::string_view("/v1/players/").size()));
    return json_reply(200, {{"cape", it == capes_.end() ? Value(nullptr) : it->second}});
  }

  // With exceptions off, a malformed body parses to a discarded value, which is not an object and
  // gets the 400. This comes before the remaining routes, so an unknown path without a proper body
  // is answered 400, not 404.
  Value body = Value::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("name") || !body["name"].is_string() ||
      !body.contains("proof") || req.header("Content-Type") != "application/json")
    return refusal(400, "A JSON body with a name and a proof is needed.");
  const Value& proof = body["proof"];
  // The player is named by the proof, not by the path. This id is the key into capes_, the same
  // dashless form that set_cape takes.
  const std::string uuid = proof.value("uuid", "");

  if (req.method == "POST" && path == "/v1/auth") {
    if (auto fault = check(proof, "auth")) return refusal(401, *fault);
    // The count makes each token distinct even when one player signs in twice: the first starts
    // COSMETICS-SESSION-1, the next COSMETICS-SESSION-2.
    tokens_.push_back(fmt::format("COSMETICS-SESSION-{}-{}", tokens_.size() + 1, uuid));
    return json_reply(200, {{"token", tokens_.back()}, {"expiresIn", 86'400'000}});
  }
  if (req.method == "DELETE" && path == "/v1/me") {
    if (auto fault = check(proof, "delete")) return refusal(401, *fault);
    capes_.erase(uuid);
    return RawReply::text(204, "");
  }
  if (req.method == "PUT" && path == "/v1/me/cape") {
    // The body's members choose the change: a preset wins over an image, and a body with neither
    // removes the cape.
    if (body.contains("preset")) {
      const std::string slug = body["preset"].get<std::string>();
      // The proof comes before the lookup, so an unknown slug is answered 404 only when the proof
      // holds for that very slug.
      if (auto fault = check(proof, "cape:preset:" + slug)) return refusal(401, *fault);
      for (const auto& p : presets_)
        if (p.value("slug", "") == slug) {
          capes_[uuid] = p["cape"];
          return json_reply(200, {{"cape", p["cape"]}});
        }
      return refusal(404, "There is no such preset.");
    }
    if (body.contains("image")) {
      const std::string image = body["image"].get<std::string>();
      // The hash is taken over the base64 text as sent, not over the decoded picture, so the
      // signer must hash that same text.
      if (auto fault = check(proof, "cape:image:" + sha256_hex(image))) return refusal(401, *fault);
      // The id follows from the content: sending the same image again gives the same id.
      Value cape = sample_cape("upload-" + sha256_hex(image).substr(0, 8));
      if (inline_uploads_) cape["url"] = "data:image/png;base64," + image;
      // Without a numeric frame count the sample's value of 1 stays.
      if (body["frames"].is_number()) cape["frames"] = body["frames"];
      cape["delay"] = body["delay"];
      capes_[uuid] = cape;
      return json_reply(200, {{"cape", cape}});
    }
    if (auto fault = check(proof, "cape:remove")) return refusal(401, *fault);
    capes_.erase(uuid);
    return json_reply(200, {{"cape", nullptr}});
  }
  return refusal(404, "No such endpoint.");
}

}  // namespace quarn::testing
