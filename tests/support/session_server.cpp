/*
 * Answers join calls and profile lookups from a status and a map that tests may change while the
 * server runs. Requests reach reply_for on the HTTP server's connection threads, so it and the
 * setters share one mutex. The log of requests is kept by the HTTP server under its own lock.
 */
#include "support/session_server.hpp"

#include <fmt/format.h>

#include "util/base64.hpp"

namespace quarn::testing {

// server_ is declared last, so it starts after the members reply_for uses and is destroyed, with
// its threads joined, before them.
SessionServer::SessionServer()
    : server_([this](const RawRequest& req) { return reply_for(req); }) {}

void SessionServer::set_textures(const std::string& id, std::string_view textures_json) {
  answer_profile(
      id, RawReply::with_body(fmt::format(
              R"({{"id":"{}","name":"x","properties":[{{"name":"textures","value":"{}"}}]}})", id,
              base64_encode(textures_json))));
}

void SessionServer::answer_profile(const std::string& id, RawReply reply) {
  std::lock_guard lock(m_);
  profiles_[id] = std::move(reply);
}

void SessionServer::answer_join(int status) {
  std::lock_guard lock(m_);
  join_status_ = status;
}

RawReply SessionServer::reply_for(const RawRequest& req) {
  std::lock_guard lock(m_);
  if (req.method == "POST" && req.target == kJoinPath) return RawReply::text(join_status_, "");
  const std::string_view target = req.target;
  if (req.method == "GET" && target.starts_with(kSessionProfilePath)) {
    // Everything after the prefix is the key, a query included, so it must equal the id given to
    // answer_profile.
    auto it =
        profiles_.find(std::string(target.substr(std::string_view(kSessionProfilePath).size())));
    if (it != profiles_.end()) return it->second;
    return RawReply::text(204, "");
  }
  return RawReply::text(404, "");
}

std::vector<RawRequest> SessionServer::joins() const {
  std::vector<RawRequest> out;
  for (auto& r : server_.requests())
    if (r.target == kJoinPath) out.push_back(r);
  // Matched by path alone, whatever the method or the status answered.
  return out;
}

Endpoint SessionServer::endpoint() const {
  return Endpoint{"http", "127.0.0.1", server_.port(), ""};
}

}  // namespace quarn::testing
