#pragma once
// The game vendor's session server on loopback: player profiles with their
// "textures" property, and the join call. A profile nobody set answers 204,
// as the real one does for an unknown id.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoints.hpp"
#include "support/raw_http_server.hpp"

namespace quarn::testing {

inline constexpr const char* kJoinPath = "/session/minecraft/join";
inline constexpr const char* kSessionProfilePath = "/session/minecraft/profile/";

class SessionServer {
 public:
  SessionServer();

  // The profile of `id` (as it appears in the path) with one "textures"
  // property holding `textures_json`, base64-encoded as the real one sends it.
  void set_textures(const std::string& id, std::string_view textures_json);
  // Any answer for the profile of `id`.
  void answer_profile(const std::string& id, RawReply reply);
  // Every join answers this status (204 by default).
  void answer_join(int status);

  std::vector<RawRequest> requests() const { return server_.requests(); }
  std::vector<RawRequest> joins() const;
  Endpoint endpoint() const;
  std::string url(std::string_view path = "/") const { return server_.url(path); }

 private:
  RawReply reply_for(const RawRequest& req);
  mutable std::mutex m_;
  std::map<std::string, RawReply> profiles_;
  int join_status_ = 204;
  RawHttpServer server_;
};

}  // namespace quarn::testing
