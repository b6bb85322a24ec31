/*
 * Plays all sign-in parties from one table of scripted replies, keyed by request target, with a
 * count of how many each has served. The constructor fills in a full successful sign-in, and tests
 * replace single paths afterwards. Once a profile handler is set, it takes the targets outside the
 * sign-in, while the sign-in's own stay scripted. One mutex covers the scripts, the counts and
 * that handler.
 */
#include "support/sign_in_services.hpp"

#include <fmt/format.h>

namespace quarn::testing {

SignInServices::SignInServices()
    : server_([this](const RawRequest& req) { return reply_for(req); }) {
  answer(kDeviceCodePath, 200,
         R"({"device_code":"DEVICE-CODE-1","user_code":"ABCD-EFGH",)"
         R"("verification_uri":"https://www.microsoft.com/link","expires_in":900,"interval":1,)"
         R"("message":"ignored"})");
  answer(
      kTokenPath, 200,
      R"({"token_type":"Bearer","access_token":"MSA-ACCESS-1","refresh_token":"MSA-REFRESH-1"})");
  answer(kUserAuthPath, 200,
         R"({"Token":"USER-TOKEN-1","DisplayClaims":{"xui":[{"uhs":"UHS-1"}]}})");
  // This uhs differs from the one in the user authentication answer, so a test can tell which of
  // the two a client passed on.
  answer(
      kXstsPath, 200,
      R"({"Token":"XSTS-TOKEN-1","DisplayClaims":{"xui":[{"uhs":"UHS-OTHER","xid":"2535400000000001"}]}})");
  answer(kLoginPath, 200, R"({"username":"x","access_token":"MC-TOKEN-1","expires_in":86400})");
  answer(kProfilePath, 200,
         fmt::format(
             R"({{"id":"{}","name":"Steve","skins":[)"
             R"({{"id":"a","state":"INACTIVE","url":"http://textures/old","variant":"SLIM"}},)"
             R"({{"id":"b","state":"ACTIVE","url":"http://textures/new","variant":"CLASSIC"}}],)"
             R"("capes":[]}})",
             kProfileId));
}

void SignInServices::script(const std::string& path, std::vector<RawReply> replies) {
  std::lock_guard lock(m_);
  scripts_[path] = std::move(replies);
  // Starts the new script at its first reply, however many the old one had served.
  served_[path] = 0;
}

void SignInServices::serve_profile_side(RawHttpServer::Handler serve) {
  std::lock_guard lock(m_);
  profile_side_ = std::move(serve);
}

RawReply SignInServices::reply_for(const RawRequest& req) {
  std::lock_guard lock(m_);
  if (profile_side_) {
    // Without a '?' find gives npos and the whole target is kept. The query is cut only for this
    // choice; the script lookup below uses the full target.
    const std::string_view path = std::string_view(req.target).substr(0, req.target.find('?'));
    const bool sign_in = path == kDeviceCodePath || path == kTokenPath || path == kUserAuthPath ||
                         path == kXstsPath || path == kLoginPath;
    // Runs with m_ held, so the handler must not call script, answer or serve_profile_side on this
    // object: the mutex is not recursive.
    if (!sign_in) return profile_side_(req);
  }
  auto it = scripts_.find(req.target);
  if (it == scripts_.end() || it->second.empty()) return RawReply::text(404, "no such path");
  std::size_t& n = served_[req.target];
  // With two replies, counts 0, 1 and 2 pick indexes 0, 1 and 1. The empty script was turned away
  // above, so size() - 1 can't wrap.
  const RawReply& r = it->second[std::min(n, it->second.size() - 1)];
  ++n;
  return r;
}

std::vector<RawRequest> SignInServices::requests(std::string_view path) const {
  std::vector<RawRequest> out;
  // Compares the full target, so a request with a query is not found under its bare path.
  for (auto& r : server_.requests())
    if (r.target == path) out.push_back(r);
  return out;
}

Endpoints SignInServices::endpoints() const {
  Endpoints e = Endpoints::defaults();
  Endpoint here{"http", "127.0.0.1", server_.port(), ""};
  // All four share one address, so only the request path tells the parties apart.
  e.msa_login = e.xbox_user_auth = e.xsts = e.minecraft_services = here;
  return e;
}

std::string SignInServices::endpoints_json() const {
  const std::string base = fmt::format("http://127.0.0.1:{}", server_.port());
  return fmt::format(
      R"({{"msaLogin":"{0}","xboxUserAuth":"{0}","xsts":"{0}","minecraftServices":"{0}"}})", base);
}

}  // namespace quarn::testing
