#pragma once
// A loopback Modrinth (API version 2) on RawHttpServer, serving a catalogue
// the test fills: projects, their versions and the versions' files. Every
// request is kept with its body, so tests check what the client sent.
//
// Served, under the prefix "/v2":
//   POST /version_files           body {"hashes":[...],"algorithm":"sha1"}
//                                 (anything else: 400) → {sha1: version}
//   GET  /projects?ids=[...]      → the known projects among the ids, in
//                                 the ids' order
//   GET  /project/{id}/version    → the project's versions, newest first,
//                                 filtered by ?loaders=[...] and
//                                 ?game_versions=[...] when given
//   GET  /version/{id}            → one version
//   GET  /files/{name}            → a file's bytes (the versions' file urls
//                                 point here)
// An empty loaders or game_versions filter keeps every version; a filter
// that is not a JSON array of texts answers 400. Unknown ids answer 404. A
// scripted answer (`answer_next`) for a path prefix wins over the catalogue,
// once per scripted answer.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/raw_http_server.hpp"
#include "util/json.hpp"

namespace quarn::testing {

class ModrinthService {
 public:
  ModrinthService();
  ~ModrinthService();
  ModrinthService(const ModrinthService&) = delete;
  ModrinthService& operator=(const ModrinthService&) = delete;

  // "http://127.0.0.1:{port}/v2": what `modrinthApi` points at.
  std::string base() const;
  // {"modrinthApi": base()} as an --endpoints file body.
  std::string endpoints_json() const;

  // A project (id, slug, title, project_type and an icon_url under this
  // server); `extra` members are merged into its JSON.
  void add_project(const std::string& id, const std::string& title,
                   const std::string& project_type = "mod",
                   const json::Value& extra = json::Value::object());
  // A version of a known project with one primary file holding `bytes`
  // (served under /files/{file_name}, its sha1, sha512 and size stated);
  // `extra` members (game_versions, loaders, dependencies, version_type...)
  // are merged into its JSON. Returns the version's JSON as served.
  json::Value add_version(const std::string& project_id, const std::string& version_id,
                          const std::string& file_name, const std::string& bytes,
                          const json::Value& extra = json::Value::object());

  // The next request whose path (without "/v2") starts with `path_prefix`
  // gets `reply` instead; several queue up in order.
  void answer_next(const std::string& path_prefix, RawReply reply);
  // Every request answers with `reply` until cleared (nullopt); replies
  // queued by answer_next still come first.
  void answer_all(std::optional<RawReply> reply);

  std::vector<RawRequest> requests() const;
  // When each of requests() arrived, in the same order.
  std::vector<std::chrono::steady_clock::time_point> arrival_times() const;
  // Requests whose path (without "/v2" and the query) starts with `prefix`.
  std::vector<RawRequest> requests_to(const std::string& prefix) const;
  void clear_requests();

 private:
  RawReply answer(const RawRequest& request);
  std::unique_ptr<RawHttpServer> server_;
  mutable std::mutex m_;
  std::map<std::string, json::Value> projects_;
  std::map<std::string, json::Value> versions_;                 // by version id
  std::map<std::string, std::vector<std::string>> by_project_;  // version ids, newest first
  std::map<std::string, std::string> files_;                    // name → bytes
  std::vector<std::pair<std::string, RawReply>> scripted_;
  std::optional<RawReply> all_;
  std::size_t cleared_ = 0;
};

}  // namespace quarn::testing
