#pragma once
// The game services' skin side for the browser and window tests, on
// loopback: the player's profile with its skin and capes (upload, cape
// choice, names and the name change), player lookups with their session
// profiles, an HTTPS host for textures, skin links and OptiFine's capes, and
// the cosmetics service with pictures as data URLs (the page's policy shows
// no loopback picture). The profile side answers on SignInServices' server,
// which keeps the sign-in and its login: one game services for both.
//
// Orders (JSON objects, as quarn-test-services reads them from its input):
//   {"skinProfile": true}            the player wears a skin and two capes
//   {"changeSkinOnService": true}    another program changed the skin
//   {"defaultSkinPlayers": [names]}  those players wear a default skin
//   {"limitNameChecks": bool}        the name check answers 429

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/cosmetics_service.hpp"
#include "support/raw_http_server.hpp"
#include "support/session_server.hpp"
#include "support/sign_in_services.hpp"
#include "support/tls_server.hpp"
#include "util/json.hpp"

namespace quarn::testing {

// Players the lookups know, by the name the service spells.
extern const std::vector<std::string> kKnownPlayers;

class SkinServices {
 public:
  // The player is the one `sign_in` signs in (kProfileId).
  explicit SkinServices(SignInServices& sign_in);
  ~SkinServices();
  SkinServices(const SkinServices&) = delete;
  SkinServices& operator=(const SkinServices&) = delete;

  // Carries out one order; false when it isn't one of these.
  bool order(const json::Value& order);

  // minecraftServices, sessionServer, textures, optifine and cosmetics.
  json::Value endpoints() const;
  std::string ca_file() const { return files_.ca_file(); }

 private:
  RawReply serve(const RawRequest& req);
  std::string profile_json() const;  // with the lock held
  std::string texture(const std::string& name) const { return files_.url("/textures/" + name); }
  void set_player(const std::string& name, bool default_skin);

  SignInServices& sign_in_;
  mutable std::mutex m_;
  std::string name_ = "Steve";
  std::string skin_;  // texture name, empty for none
  std::string variant_ = "CLASSIC";
  std::string active_cape_;
  bool capes_ = false;
  bool limited_ = false;
  int uploads_ = 0;
  TlsServer files_;
  SessionServer sessions_;
  CosmeticsService cosmetics_;
};

}  // namespace quarn::testing
