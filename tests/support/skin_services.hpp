#pragma once
// The game services' skin side for the browser and window tests, on
// loopback: the player's profile with its skin and capes (upload, cape
// choice, names and the name change), player lookups with their session
// profiles, an HTTPS host for textures, skin links and OptiFine's capes, and
// the cosmetics service with pictures as data URLs (the page's policy shows
// no loopback picture). It also signs the player in at the game services
// (the Microsoft side stays with SignInServices).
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
#include "support/tls_server.hpp"
#include "util/json.hpp"

namespace quarn::testing {

// Players the lookups know, by the name the service spells.
extern const std::vector<std::string> kKnownPlayers;

class SkinServices {
 public:
  explicit SkinServices(const std::string& player_id);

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

  mutable std::mutex m_;
  std::string player_id_;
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
  RawHttpServer server_;
};

}  // namespace quarn::testing
