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
//   GET  /project/{id}            → the project as added
//   GET  /search?query=&facets=&offset=&limit=
//                                 → the projects whose title holds the query
//                                 (case ignored), in the order added, that
//                                 pass every facet group ("project_type:",
//                                 "categories:" and "versions:" against the
//                                 project's project_type, categories and
//                                 game_versions; a project without such a
//                                 list passes), as Modrinth's hits
//   GET  /tag/category            → the categories set_categories() gave
// and, outside "/v2", the files as a CDN serves them:
//   GET  /data/{project}/versions/{version}/{name} → a file's bytes (the
//                                 versions' file urls point here)
// A project may be named by its id or its slug in the project paths and in
// ids. An empty loaders or game_versions filter keeps every version; a filter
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

// A JSON answer as Modrinth sends one.
RawReply json_reply(const json::Value& v, int status = 200);

class ModrinthService {
 public:
  ModrinthService();
  ~ModrinthService();
  ModrinthService(const ModrinthService&) = delete;
  ModrinthService& operator=(const ModrinthService&) = delete;

  // "http://127.0.0.1:{port}/v2": what `modrinthApi` points at.
  std::string base() const;
  // "http://127.0.0.1:{port}": what `modrinthCdn` points at; file urls
  // are {cdn_base()}/data/...
  std::string cdn_base() const;
  // {"modrinthApi": base(), "modrinthCdn": cdn_base()} as an --endpoints
  // file body.
  std::string endpoints_json() const;

  // One file of a version; `sha512` false leaves that hash out.
  struct File {
    std::string name;
    std::string bytes;
    bool primary = true;
    bool sha512 = true;
  };

  // A project (id, slug, title, project_type and an icon_url under this
  // server); `extra` members are merged into its JSON.
  void add_project(const std::string& id, const std::string& title,
                   const std::string& project_type = "mod",
                   const json::Value& extra = json::Value::object());
  // A version of a known project with one primary file holding `bytes`
  // (served at file_url(), its sha1, sha512 and size stated);
  // `extra` members (game_versions, loaders, dependencies, version_type...)
  // are merged into its JSON. Returns the version's JSON as served.
  json::Value add_version(const std::string& project_id, const std::string& version_id,
                          const std::string& file_name, const std::string& bytes,
                          const json::Value& extra = json::Value::object());
  // A version with these files in this order (none: an empty file list).
  json::Value add_version(const std::string& project_id, const std::string& version_id,
                          const std::vector<File>& files,
                          const json::Value& extra = json::Value::object());
  // The url a file of a version is served under.
  std::string file_url(const std::string& project_id, const std::string& version_id,
                       const std::string& file_name) const;

  // Serves `bytes` at `path` ("/" first) on the CDN side, outside any
  // version (a modpack's own files); returns its url, cdn_base() + path.
  std::string serve_file(const std::string& path, std::string bytes);

  // The next request whose path (without "/v2"; a file's path as it is) starts with `path_prefix`
  // gets `reply` instead; several queue up in order.
  void answer_next(const std::string& path_prefix, RawReply reply);
  // Every request answers with `reply` until cleared (nullopt); replies
  // queued by answer_next still come first.
  void answer_all(std::optional<RawReply> reply);
  // Silence before every later answer, as a distant server would keep.
  void delay_answers(std::chrono::milliseconds delay);
  // Silence before the answers whose path (as for answer_next) starts with
  // `path_prefix`; 0 clears it.
  void delay_prefix(const std::string& path_prefix, std::chrono::milliseconds delay);
  void set_categories(json::Value categories);
  // Gives every project added so far this icon_url (a browser page shows
  // no loopback picture).
  void set_icons(const std::string& icon_url);

  std::vector<RawRequest> requests() const;
  // When each of requests() arrived, in the same order.
  std::vector<std::chrono::steady_clock::time_point> arrival_times() const;
  // Requests whose path (without "/v2" and the query; a file's path as it
  // is) starts with `prefix`.
  std::vector<RawRequest> requests_to(const std::string& prefix) const;
  void clear_requests();

 private:
  RawReply answer(const RawRequest& request);
  RawReply answer_api(const RawRequest& request, std::string_view target);
  const json::Value* find_project(const std::string& id_or_slug) const;
  std::unique_ptr<RawHttpServer> server_;
  mutable std::mutex m_;
  RawReply search(std::string_view target) const;
  std::map<std::string, json::Value> projects_;
  std::vector<std::string> added_;  // project ids in the order added
  json::Value categories_ = json::Value::array();
  std::map<std::string, std::chrono::milliseconds> prefix_delays_;
  std::map<std::string, json::Value> versions_;                 // by version id
  std::map<std::string, std::vector<std::string>> by_project_;  // version ids, newest first
  std::map<std::string, std::string> files_;                    // url path → bytes
  std::vector<std::pair<std::string, RawReply>> scripted_;
  std::optional<RawReply> all_;
  std::chrono::milliseconds delay_{0};
  std::size_t cleared_ = 0;
};

}  // namespace quarn::testing
