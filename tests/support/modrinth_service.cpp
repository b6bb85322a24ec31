/*
 * Plays the Modrinth API and its file host from one loopback server, answering out of a catalogue
 * that the tests fill. The server hands each request to answer(), which tries scripted replies,
 * then a blanket reply, then the API under "/v2", and last the served files, and adds any delays
 * to the result. One mutex guards the catalogue, the scripts and the delays, so tests may change
 * them while requests arrive. A project has to be added before its versions. The server keeps the
 * request log; clearing it only moves a mark.
 */
#include "support/modrinth_service.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "net/url_encode.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"
#include "util/uri.hpp"

namespace quarn::testing {

namespace {

using json::Value;

constexpr std::string_view kPrefix = "/v2";

std::string sha512_hex(std::string_view bytes) {
  // The buffer has room for the largest digest; n receives the length in use, 64 bytes for
  // SHA-512, which makes 128 hex digits.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha512(), nullptr) != 1)
    throw std::runtime_error("sha512 failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(out), n));
}

// Turns each run of other characters into one "-" and leaves none at either end: "Loom  API!"
// gives "loom-api". The unsigned char matters, since isalnum is undefined for negative values.
std::string slug_of(std::string_view title) {
  std::string out;
  for (unsigned char c : title) {
    if (std::isalnum(c))
      out += static_cast<char>(std::tolower(c));
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// A shallow merge: a key in `extra` replaces the whole value, so a "dependencies" list there is
// not joined to the default one. Anything but an object is ignored.
void merge(Value& into, const Value& extra) {
  if (!extra.is_object()) return;
  for (const auto& [k, v] : extra.items()) into[k] = v;
}

std::string_view path_only(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// The target without the "/v2" prefix; nullopt when it lies outside the API.
std::optional<std::string_view> api_target(std::string_view target) {
  if (!target.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = target.substr(kPrefix.size());
  // The prefix has to end at a segment border: "/v2/search", "/v2?x" and "/v2" itself belong to
  // the API, "/v2beta" does not.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::nullopt;
  return rest;
}

// A form-encoded query value back to its text.
std::string form_decode(std::string_view s) {
  // "+" becomes a space before the percent-decoding, so an encoded plus survives: "a+b%2Bc" gives
  // "a b+c".
  std::string plus(s);
  std::replace(plus.begin(), plus.end(), '+', ' ');
  return percent_decode(plus);
}

// Gives the first value under `key`. A key without "=" gives an empty text, which callers can tell
// from the nullopt of a missing key.
std::optional<std::string> query_value(std::string_view target, std::string_view key) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (form_decode(pair.substr(0, eq)) == key)
      return form_decode(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return std::nullopt;
}

// A JSON array of texts, as the filters and ids travel; nullopt when it is not one.
std::optional<std::vector<std::string>> text_array(const std::string& text) {
  // With exceptions off, malformed JSON parses to a discarded value, which is not an array and so
  // ends in nullopt as well.
  Value v = Value::parse(text, nullptr, false);
  if (!v.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Keeps a version when it names one of `wanted` in `key`; an empty filter
// keeps every version.
bool passes(const Value& version, const char* key, const std::vector<std::string>& wanted) {
  if (wanted.empty()) return true;
  // A version without the list cannot pass a filter that asks for something.
  if (!version.contains(key) || !version[key].is_array()) return false;
  for (const auto& have : version[key])
    if (have.is_string() &&
        std::find(wanted.begin(), wanted.end(), have.get<std::string>()) != wanted.end())
      return true;
  return false;
}

RawReply not_found() {
  RawReply r = RawReply::text(404, R"({"error":"not_found"})");
  r.header("Content-Type", "application/json");
  return r;
}

// The path's segments after the leading "/", each percent-decoded, so an
// encoded "/" stays inside its segment.
std::vector<std::string> segments_of(std::string_view path) {
  std::vector<std::string> out;
  if (path.starts_with('/')) path.remove_prefix(1);
  // The loop pushes before it tests for the end, so even an empty path gives one empty segment and
  // answer_api can take front() unchecked. A trailing "/" adds an empty segment: "/projects/" has
  // two and does not match "projects".
  while (true) {
    auto slash = path.find('/');
    out.push_back(percent_decode(path.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

RawReply bad_request(std::string_view why) {
  RawReply r = RawReply::text(400, Value{{"error", "invalid_input"}, {"description", why}}.dump());
  r.header("Content-Type", "application/json");
  return r;
}

}  // namespace

RawReply json_reply(const Value& v, int status) {
  RawReply r = RawReply::text(status, v.dump());
  r.header("Content-Type", "application/json");
  return r;
}

// The handler captures `this`, so the service has to stay at the same address for as long as the
// server runs.
ModrinthService::ModrinthService()
    : server_(std::make_unique<RawHttpServer>([this](const RawRequest& r) { return answer(r); })) {}

ModrinthService::~ModrinthService() = default;

std::string ModrinthService::base() const {
  return server_->url(kPrefix);
}

// The bare origin, without "/v2": file paths lie outside the API, and that is how answer() tells
// the two apart.
std::string ModrinthService::cdn_base() const {
  return server_->url("");
}

std::string ModrinthService::endpoints_json() const {
  return Value{{"modrinthApi", base()}, {"modrinthCdn", cdn_base()}}.dump();
}

// Each part is encoded on its own, so a "/" or a space in a name stays within its segment. The
// path is also the key under which the bytes are served, and it is compared with the request
// without decoding, so a client has to ask for it exactly as written here.
std::string ModrinthService::file_url(const std::string& project_id, const std::string& version_id,
                                      const std::string& file_name) const {
  return fmt::format("{}/data/{}/versions/{}/{}", cdn_base(), encode_path_segment(project_id),
                     encode_path_segment(version_id), encode_path_segment(file_name));
}

void ModrinthService::add_project(const std::string& id, const std::string& title,
                                  const std::string& project_type, const json::Value& extra) {
  Value p = {{"id", id},
             {"slug", slug_of(title)},
             {"title", title},
             {"description", fmt::format("{} for tests", title)},
             {"icon_url", server_->url(fmt::format("/icons/{}.png", id))},
             {"project_type", project_type}};
  // Merged last, so a test can override any of the fields above.
  merge(p, extra);
  std::lock_guard lock(m_);
  // added_ keeps the order in which projects first came, which search() follows. Adding an id
  // again replaces its data but not its place.
  if (!projects_.contains(id)) added_.push_back(id);
  projects_[id] = std::move(p);
}

json::Value ModrinthService::add_version(const std::string& project_id,
                                         const std::string& version_id,
                                         const std::string& file_name, const std::string& bytes,
                                         const json::Value& extra) {
  return add_version(project_id, version_id, std::vector<File>{{file_name, bytes}}, extra);
}

json::Value ModrinthService::add_version(const std::string& project_id,
                                         const std::string& version_id,
                                         const std::vector<File>& files, const json::Value& extra) {
  // Digests and size are worked out from the bytes that will be served, so a client's checks pass
  // unless `extra` replaces "files".
  Value file_list = Value::array();
  std::vector<std::pair<std::string, std::string>> served;
  for (const auto& f : files) {
    Value hashes = {{"sha1", sha1_hex(f.bytes)}};
    if (f.sha512) hashes["sha512"] = sha512_hex(f.bytes);
    std::string url = file_url(project_id, version_id, f.name);
    // Cutting off the origin leaves the path as a request carries it, such as
    // "/data/GLOW0001/versions/glow-1.4.2/glow-1.4.2.jar".
    served.emplace_back(url.substr(cdn_base().size()), f.bytes);
    file_list.push_back({{"url", std::move(url)},
                         {"filename", f.name},
                         {"primary", f.primary},
                         {"hashes", std::move(hashes)},
                         {"size", f.bytes.size()}});
  }
  Value v = {{"id", version_id},
             {"project_id", project_id},
             {"name", fmt::format("{} {}", project_id, version_id)},
             {"version_number", version_id},
             {"game_versions", Value::array()},
             {"loaders", Value::array()},
             {"version_type", "release"},
             {"dependencies", Value::array()},
             {"files", std::move(file_list)},
             {"date_published", "2024-01-01T00:00:00Z"},
             {"downloads", 0}};
  merge(v, extra);
  std::lock_guard lock(m_);
  // Tested before anything is stored, so a throw leaves the catalogue as it was.
  if (!projects_.contains(project_id))
    throw std::logic_error("add_version: unknown project " + project_id);
  auto& list = by_project_[project_id];
  // Removing the id first keeps it in the list once: adding "a" again to [b, a] gives [a, b]. The
  // front counts as the newest, whatever date_published says.
  list.erase(std::remove(list.begin(), list.end(), version_id), list.end());
  list.insert(list.begin(), version_id);
  versions_[version_id] = v;
  for (auto& [path, bytes] : served) files_[path] = std::move(bytes);
  return v;
}

// `path` needs its leading "/" and no query, since it is appended to the origin and later compared
// with the request's path.
std::string ModrinthService::serve_file(const std::string& path, std::string bytes) {
  std::lock_guard lock(m_);
  files_[path] = std::move(bytes);
  return cdn_base() + path;
}

// Each scripted reply serves one request and is then gone. For API requests the prefix is given
// without "/v2", as in "/project/".
void ModrinthService::answer_next(const std::string& path_prefix, RawReply reply) {
  std::lock_guard lock(m_);
  scripted_.emplace_back(path_prefix, std::move(reply));
}

// Holds for every request that no scripted reply takes, until it is called with nullopt.
void ModrinthService::answer_all(std::optional<RawReply> reply) {
  std::lock_guard lock(m_);
  all_ = std::move(reply);
}

void ModrinthService::delay_answers(std::chrono::milliseconds delay) {
  std::lock_guard lock(m_);
  delay_ = delay;
}

void ModrinthService::delay_prefix(const std::string& path_prefix,
                                   std::chrono::milliseconds delay) {
  std::lock_guard lock(m_);
  // A delay of zero or less removes the entry, which is how a test lifts one.
  if (delay.count() <= 0)
    prefix_delays_.erase(path_prefix);
  else
    prefix_delays_[path_prefix] = delay;
}

void ModrinthService::set_icons(const std::string& icon_url) {
  std::lock_guard lock(m_);
  // Changes only the projects added so far; later ones get their usual icon address.
  for (auto& [id, p] : projects_) p["icon_url"] = icon_url;
}

void ModrinthService::set_categories(json::Value categories) {
  std::lock_guard lock(m_);
  categories_ = std::move(categories);
}

std::vector<RawRequest> ModrinthService::requests() const {
  // The log is fetched before the lock is taken, so m_ is not held during the call into the
  // server.
  auto all = server_->requests();
  std::lock_guard lock(m_);
  // cleared_ counts the entries to leave out: with five logged and three cleared, the last two are
  // returned.
  if (cleared_ >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(cleared_), all.end()};
}

std::vector<std::chrono::steady_clock::time_point> ModrinthService::arrival_times() const {
  auto all = server_->arrival_times();
  std::lock_guard lock(m_);
  if (cleared_ >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(cleared_), all.end()};
}

std::vector<RawRequest> ModrinthService::requests_to(const std::string& prefix) const {
  std::vector<RawRequest> out;
  for (auto& r : requests()) {
    auto t = api_target(r.target).value_or(r.target);
    // Compares without "/v2" and without the query. It is a plain text prefix, so "/project" also
    // takes in "/projects".
    if (path_only(t).starts_with(prefix)) out.push_back(std::move(r));
  }
  return out;
}

// Remembers how long the log is now; requests() and arrival_times() both skip that many entries,
// so they stay in step.
void ModrinthService::clear_requests() {
  std::size_t n = server_->request_count();
  std::lock_guard lock(m_);
  cleared_ = n;
}

// An id wins over another project's equal slug. The caller holds m_, and the pointer leads into
// projects_, so it should not be kept beyond the lock.
const json::Value* ModrinthService::find_project(const std::string& id_or_slug) const {
  if (auto it = projects_.find(id_or_slug); it != projects_.end()) return &it->second;
  for (const auto& [id, p] : projects_)
    if (p.value("slug", "") == id_or_slug) return &p;
  return nullptr;
}

// Builds the whole reply under the lock, so a request sees the catalogue either before or after a
// change. Delays are only noted in the reply; there is no waiting here with m_ held.
RawReply ModrinthService::answer(const RawRequest& request) {
  std::lock_guard lock(m_);
  auto api = api_target(request.target);
  std::string_view target = api.value_or(request.target);
  RawReply reply = [&] {
    // Searched in the order the replies were scripted, so the oldest match goes first. The target
    // still has its query here, so a prefix may reach into it.
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
      if (target.starts_with(it->first)) {
        // Moved out before the erase, which destroys the entry.
        RawReply r = std::move(it->second);
        scripted_.erase(it);
        return r;
      }
    }
    // Copied rather than moved, because it has to serve later requests too.
    if (all_) return *all_;
    if (api) return answer_api(request, target);
    auto file = files_.find(std::string(path_only(target)));
    if (request.method != "GET" || file == files_.end()) return not_found();
    RawReply r = RawReply::with_body(file->second);
    r.header("Content-Type", "application/octet-stream");
    return r;
  }();
  // Delays add up: a reply with 20 ms of its own, a general delay of 50 and a matching prefix of
  // 100 waits 170 ms. Scripted and blanket replies are delayed as well.
  reply.delay += delay_;
  for (const auto& [prefix, delay] : prefix_delays_)
    if (target.starts_with(prefix)) reply.delay += delay;
  return reply;
}

// Called from answer() with m_ held, so it reads the maps without locking. Routes are matched by
// the number of segments as well as by name, and whatever matches none gets a 404.
RawReply ModrinthService::answer_api(const RawRequest& request, std::string_view target) {
  const auto seg = segments_of(path_only(target));
  const std::string& head = seg.front();
  if (request.method == "POST" && seg.size() == 1 && head == "version_files") {
    auto type = request.header("Content-Type");
    if (!type || !type->starts_with("application/json")) return bad_request("not JSON");
    Value body = Value::parse(request.body, nullptr, false);
    // Exactly these two keys are accepted, so a client that sends a misspelled or extra one gets a
    // 400 instead of a reply that hides it.
    if (!body.is_object() || body.size() != 2 || !body.contains("algorithm") ||
        body["algorithm"] != "sha1" || !body.contains("hashes") || !body["hashes"].is_array())
      return bad_request("expected {\"hashes\":[...],\"algorithm\":\"sha1\"}");
    Value out = Value::object();
    for (const auto& h : body["hashes"]) {
      if (!h.is_string()) return bad_request("a hash is not a text");
      const auto digest = h.get<std::string>();
      // Digests that no file carries are left out of the answer. The search does not stop at a
      // match, so when several versions hold the same file the last one visited is given.
      for (const auto& [id, v] : versions_) {
        if (!v.contains("files") || !v["files"].is_array()) continue;
        for (const auto& f : v["files"])
          if (f.is_object() && f.contains("hashes") && f["hashes"].is_object() &&
              f["hashes"].value("sha1", "") == digest)
            out[digest] = v;
      }
    }
    return json_reply(out);
  }
  // As Modrinth's update lookup: for each digest a file of the catalogue
  // carries, the newest version of that file's project that passes the
  // body's loaders and game_versions (empty lists filter nothing).
  if (request.method == "POST" && seg.size() == 2 && head == "version_files" &&
      seg[1] == "update") {
    auto type = request.header("Content-Type");
    if (!type || !type->starts_with("application/json")) return bad_request("not JSON");
    Value body = Value::parse(request.body, nullptr, false);
    // Gives nullopt when the body is not an object, the key is missing or a list holds anything
    // but texts; all three end in the 400 below.
    auto texts = [&](const char* key) -> std::optional<std::vector<std::string>> {
      if (!body.is_object() || !body.contains(key)) return std::nullopt;
      return text_array(body[key].dump());
    };
    auto hashes = texts("hashes");
    auto loaders = texts("loaders");
    auto games = texts("game_versions");
    // Three lists and the algorithm make four keys, so a size of four rules out any others.
    if (!hashes || !loaders || !games || body.size() != 4 || !body.contains("algorithm") ||
        body["algorithm"] != "sha1")
      return bad_request(
          "expected {\"algorithm\":\"sha1\",\"game_versions\":[...],\"hashes\":[...],"
          "\"loaders\":[...]}");
    auto carries = [](const Value& v, const std::string& digest) {
      if (!v.contains("files") || !v["files"].is_array()) return false;
      for (const auto& f : v["files"])
        if (f.is_object() && f.contains("hashes") && f["hashes"].is_object() &&
            f["hashes"].value("sha1", "") == digest)
          return true;
      return false;
    };
    Value out = Value::object();
    for (const auto& digest : *hashes) {
      // The first version found with this digest serves only to name the project; its own loaders
      // and game versions do not matter.
      auto owner = std::find_if(versions_.begin(), versions_.end(),
                                [&](const auto& kv) { return carries(kv.second, digest); });
      if (owner == versions_.end()) continue;
      auto listed = by_project_.find(owner->second.value("project_id", ""));
      if (listed == by_project_.end()) continue;
      // The list is newest first, so the first version to pass is the answer. For glow-1.4.2.jar
      // with fabric and 1.21.1, the quilt version fails and glow-1.4.3-fabric is taken. If none
      // passes, the digest is left out.
      for (const auto& vid : listed->second) {
        const Value& v = versions_.at(vid);
        if (passes(v, "loaders", *loaders) && passes(v, "game_versions", *games)) {
          out[digest] = v;
          break;
        }
      }
    }
    return json_reply(out);
  }
  if (request.method != "GET") return not_found();

  if (seg.size() == 1 && head == "projects") {
    auto ids_text = query_value(target, "ids");
    auto ids = ids_text ? text_array(*ids_text) : std::nullopt;
    if (!ids) return bad_request("ids must be a JSON array of texts");
    Value out = Value::array();
    // Answers in the order asked and skips unknown ids, so the reply may be shorter than the
    // request.
    for (const auto& id : *ids)
      if (const Value* p = find_project(id)) out.push_back(*p);
    return json_reply(out);
  }
  if (seg.size() == 3 && head == "project" && seg[2] == "version") {
    const Value* project = find_project(seg[1]);
    if (!project) return not_found();
    // The path may hold a slug, while by_project_ is keyed by id.
    const std::string id = (*project)["id"].get<std::string>();
    std::vector<std::string> loaders, games;
    // A missing filter leaves its list empty, which passes() takes as no limit; a malformed one is
    // refused rather than ignored.
    if (auto q = query_value(target, "loaders")) {
      auto list = text_array(*q);
      if (!list) return bad_request("loaders must be a JSON array of texts");
      loaders = *list;
    }
    if (auto q = query_value(target, "game_versions")) {
      auto list = text_array(*q);
      if (!list) return bad_request("game_versions must be a JSON array of texts");
      games = *list;
    }
    Value out = Value::array();
    if (auto it = by_project_.find(id); it != by_project_.end())
      for (const auto& vid : it->second) {
        const Value& v = versions_.at(vid);
        if (passes(v, "loaders", loaders) && passes(v, "game_versions", games)) out.push_back(v);
      }
    return json_reply(out);
  }
  if (seg.size() == 2 && head == "project") {
    const Value* project = find_project(seg[1]);
    return project ? json_reply(*project) : not_found();
  }
  if (seg.size() == 1 && head == "search") return search(target);
  if (seg.size() == 2 && head == "tag" && seg[1] == "category") return json_reply(categories_);
  if (seg.size() == 2 && head == "version") {
    auto it = versions_.find(seg[1]);
    if (it == versions_.end()) return not_found();
    return json_reply(it->second);
  }
  return not_found();
}

RawReply ModrinthService::search(std::string_view target) const {
  // An empty query is found at position 0 of any title, so it matches every project.
  const std::string query = ascii_lower(query_value(target, "query").value_or(""));
  // Missing facets count as an empty list and filter nothing, while malformed JSON is refused.
  Value facets = Value::parse(query_value(target, "facets").value_or("[]"), nullptr, false);
  if (!facets.is_array()) return bad_request("facets must be a JSON array");
  auto number = [&](const char* key, long fallback) {
    auto text = query_value(target, key);
    return text ? std::stol(*text) : fallback;
  };
  const long offset = number("offset", 0);
  const long limit = number("limit", 10);
  // A facet is split at its first colon, so "categories:fabric" asks for "fabric" in the project's
  // categories.
  auto passes_one = [](const Value& p, const std::string& facet) {
    auto colon = facet.find(':');
    if (colon == std::string::npos) return false;
    const std::string key = facet.substr(0, colon), value = facet.substr(colon + 1);
    if (key == "project_type") return p.value("project_type", "") == value;
    const char* list = key == "categories" ? "categories"
                       : key == "versions" ? "game_versions"
                                           : "";
    // A project that does not carry the list passes, as does a facet with another key. Projects
    // added without `extra` are therefore still found when a client filters by loader or game
    // version.
    if (!*list || !p.contains(list) || !p[list].is_array()) return true;
    return std::ranges::find(p[list], Value(value)) != p[list].end();
  };
  Value hits = Value::array();
  long matched = 0;
  for (const auto& id : added_) {
    const Value& p = projects_.at(id);
    if (ascii_lower(p.value("title", "")).find(query) == std::string::npos) continue;
    bool ok = true;
    // Every group has to hold, and a group holds when one of its facets does:
    // [["project_type:mod","project_type:shader"],["versions:1.21.1"]] asks for either type and
    // that version. An empty group, or one that is not an array, matches nothing.
    for (const auto& group : facets) {
      bool any = false;
      if (group.is_array())
        for (const auto& f : group)
          any = any || (f.is_string() && passes_one(p, f.get<std::string>()));
      ok = ok && any;
    }
    if (!ok) continue;
    // `matched` counts every hit, also those outside the page: offset 10 with limit 10 returns
    // hits 10 to 19, counted from 0, while total_hits gives the full number.
    if (matched >= offset && matched < offset + limit)
      hits.push_back({{"project_id", p["id"]},
                      {"slug", p["slug"]},
                      {"project_type", p["project_type"]},
                      {"title", p["title"]},
                      {"author", p.value("author", "Quarn Tests")},
                      {"description", p["description"]},
                      {"icon_url", p["icon_url"]},
                      {"downloads", p.value("downloads", 1000)},
                      {"follows", p.value("follows", 10)},
                      {"date_modified", p.value("date_modified", "2024-05-01T00:00:00Z")},
                      {"display_categories", p.value("display_categories", Value::array())}});
    ++matched;
  }
  return json_reply(
      {{"hits", hits}, {"offset", offset}, {"limit", limit}, {"total_hits", matched}});
}

}  // namespace quarn::testing
