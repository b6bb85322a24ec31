#pragma once
// One loopback server that plays every party of a sign-in: the Microsoft
// identity platform, Xbox Live user authentication, XSTS and the game
// services, whose login and profile it answers for every test that signs a
// player in. Each path answers from its own script (the last reply
// repeats); by default every party says yes.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoints.hpp"
#include "support/raw_http_server.hpp"

namespace quarn::testing {

inline constexpr const char* kDeviceCodePath = "/consumers/oauth2/v2.0/devicecode";
inline constexpr const char* kTokenPath = "/consumers/oauth2/v2.0/token";
inline constexpr const char* kUserAuthPath = "/user/authenticate";
inline constexpr const char* kXstsPath = "/xsts/authorize";
inline constexpr const char* kLoginPath = "/authentication/login_with_xbox";
inline constexpr const char* kProfilePath = "/minecraft/profile";

// The profile id the default answers sign in.
inline constexpr const char* kProfileId = "069a79f444e94726a5befca90e38aaf5";

class SignInServices {
 public:
  SignInServices();

  // Replaces the answers of one path.
  void script(const std::string& path, std::vector<RawReply> replies);
  void answer(const std::string& path, int status, std::string body) {
    script(path, {RawReply::text(status, std::move(body))});
  }
  std::vector<RawRequest> requests(std::string_view path) const;
  std::size_t count(std::string_view path) const { return requests(path).size(); }

  // Hands every path but the sign-in's own (the profile with its skins,
  // capes and names, the player lookups, the certificates) to `serve` in
  // place of the scripts: a stand-in that keeps the player's state, as
  // SkinServices does. An empty one hands them back. `serve` runs with this
  // server's lock held, so once this returns no earlier one runs.
  void serve_profile_side(RawHttpServer::Handler serve);

  // Every sign-in endpoint pointed at this server.
  Endpoints endpoints() const;
  // The same as an endpoints file for quarn-invoke.
  std::string endpoints_json() const;
  std::string url(std::string_view path) const { return server_.url(path); }

 private:
  RawReply reply_for(const RawRequest& req);
  mutable std::mutex m_;
  std::map<std::string, std::vector<RawReply>> scripts_;
  std::map<std::string, std::size_t> served_;
  RawHttpServer::Handler profile_side_;
  RawHttpServer server_;
};

}  // namespace quarn::testing
