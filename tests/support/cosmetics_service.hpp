#pragma once
// A loopback stand-in for Quarn's cosmetics service: presets, stats, each
// player's cape, the cape change, the deletion of a player and the sign-in
// that hands out session tokens. It keeps one cape per player as the real
// service would, checks the identity proof of every changing request against
// a player key made at test time (when one is given), and records what came.
// Paths answer from a script when one is set for them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoints.hpp"
#include "support/raw_http_server.hpp"
#include "util/json.hpp"

namespace quarn::testing {

inline constexpr const char* kCertificatesPath = "/player/certificates";

// An RSA key pair as the Minecraft services hand one out, made once per run.
struct PlayerKeys {
  std::string private_pem;  // PKCS#8
  std::string public_pem;   // SubjectPublicKeyInfo
  std::string public_der;
};
const PlayerKeys& player_keys();
// The certificates answer for that key, valid far into the future.
std::string certificates_json(const PlayerKeys& keys = player_keys());

// What is wrong with a proof for `purpose` signed by the key whose public
// DER is `public_der`; empty when it holds.
std::string proof_fault(const json::Value& proof, std::string_view purpose,
                        std::string_view public_der);

// The cape every preset answer and the default upload give.
json::Value sample_cape(const std::string& id = "aurora");

class CosmeticsService {
 public:
  CosmeticsService();
  ~CosmeticsService();
  CosmeticsService(const CosmeticsService&) = delete;
  CosmeticsService& operator=(const CosmeticsService&) = delete;

  // Replaces the service's own answer of one path (the target without
  // query) by a script; the last reply repeats.
  void script(const std::string& path, std::vector<RawReply> replies);
  void answer(const std::string& path, int status, std::string body) {
    script(path, {RawReply::text(status, std::move(body))});
  }
  // Proofs must be signed by this key; a failing one is answered 401.
  void require_key(std::string public_der);
  // Each answer waits until `n` requests have arrived in all, at most
  // `timeout`; a request still waiting then is answered 504, so a client
  // that sends one at a time fails instead of hanging.
  void hold_until(std::size_t n, std::chrono::milliseconds timeout);

  // Uploaded capes answer with their picture as a data URL, for a page that
  // shows only pictures it may load.
  void inline_uploads() { inline_uploads_ = true; }
  void set_presets(json::Value presets);
  void set_stats(json::Value stats);
  void set_cape(const std::string& dashless_uuid, json::Value cape);
  std::optional<json::Value> cape_of(const std::string& dashless_uuid) const;
  // The tokens /v1/auth handed out, in order.
  std::vector<std::string> tokens() const;
  // Why proofs were refused, in order.
  std::vector<std::string> refusals() const;

  std::vector<RawRequest> requests(std::string_view path) const;
  std::vector<RawRequest> requests() const { return server_.requests(); }
  Endpoint endpoint() const;
  std::string endpoints_json() const;  // {"cosmetics": base}

 private:
  RawReply reply_for(const RawRequest& req);
  RawReply serve(const RawRequest& req);
  std::optional<std::string> check(const json::Value& proof, const std::string& purpose);
  mutable std::mutex m_;
  std::condition_variable arrived_;
  std::size_t arrivals_ = 0;
  std::size_t hold_for_ = 0;
  std::chrono::milliseconds hold_timeout_{0};
  bool stopping_ = false;
  bool inline_uploads_ = false;
  std::map<std::string, std::vector<RawReply>> scripts_;
  std::map<std::string, std::size_t> served_;
  std::optional<std::string> key_der_;
  json::Value presets_;
  json::Value stats_;
  std::map<std::string, json::Value> capes_;
  std::vector<std::string> tokens_;
  std::vector<std::string> refusals_;
  RawHttpServer server_;
};

}  // namespace quarn::testing
