/*
 * Sends GET requests to Modrinth and turns the answers into values or player messages. Every
 * request passes through modrinth_body, which builds the URL, sends it and judges the status. From
 * there the body is parsed either as a generic value for the page or into typed records. The
 * lookups only prepare a path and a query, and the first failure ends the call.
 */
#include "modrinth/client.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "modrinth/modrinth_body.hpp"
#include "net/http_client.hpp"
#include "net/services.hpp"
#include "net/status_text.hpp"
#include "net/url_encode.hpp"

namespace quarn {

namespace {

// The ids travel in the URL, so this also limits how long one request's address grows.
constexpr std::size_t kProjectBatch = 100;

// `out` is empty only before the first pair, so "?" is written once and "&" afterwards:
// {a,1},{b,2} becomes "?a=1&b=2". Encoding keys and values keeps an "&" inside a value from
// starting a new pair.
std::string query_text(const QueryPairs& query) {
  std::string out;
  for (const auto& [key, value] : query) {
    out += out.empty() ? '?' : '&';
    out += form_encode(key);
    out += '=';
    out += form_encode(value);
  }
  return out;
}

// The body of a successful answer, or the player's message for the status.
Result<std::string> modrinth_body(const Services& services, std::string_view path,
                                  const QueryPairs& query, const CancelFlag* cancel = nullptr) {
  const std::string url = services.endpoints.modrinth_api.url(path) + query_text(query);
  auto response = TRY(services.client->send(HttpRequest::get(url).cancelled_by(cancel)));
  // The two statuses with their own messages must be tested before the general check, which would
  // otherwise catch them as well.
  if (response.status == 429)
    return fail(
        Error::msg("Modrinth is rate-limiting requests. Wait a few seconds and try again."));
  if (response.status == 404) return fail(Error::msg("Not found on Modrinth."));
  if (!response.success())
    return fail(
        Error::msg(fmt::format("Modrinth returned an error ({}).", status_text(response.status))));
  // A member of a local is not moved implicitly; without the move the whole body would be copied.
  return std::move(response.body);
}

template <class M>
Result<M> modrinth_get_as(const Services& services, std::string_view path, const QueryPairs& query,
                          const CancelFlag* cancel = nullptr) {
  auto body = TRY(modrinth_body(services, path, query, cancel));
  return decode_modrinth_body<M>(body);
}

}  // namespace

std::string compact_text_array(const std::vector<std::string>& texts) {
  json::Writer w;
  w.begin_array();
  for (const auto& t : texts) w.value(t);
  w.end_array();
  return w.take();
}

Result<json::Value> modrinth_get(const Services& services, std::string_view path,
                                 const QueryPairs& query) {
  auto body = TRY(modrinth_body(services, path, query));
  // Passed on to the page as a generic value: built without a tree, and
  // bounded by its count of values as well as by its bytes.
  auto value = json::parse_generic(body);
  if (!value) return fail(body_decode_error(value.error().text()));
  return std::move(*value);
}

Result<std::vector<MrProject>> fetch_projects(const Services& services,
                                              const std::vector<std::string>& ids) {
  std::vector<MrProject> out;
  for (std::size_t start = 0; start < ids.size(); start += kProjectBatch) {
    // The last batch may be short: with 250 ids the third round starts at 200 and ends at min(250,
    // 300) = 250.
    const auto end =
        ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + kProjectBatch));
    const std::vector<std::string> batch(ids.begin() + static_cast<std::ptrdiff_t>(start), end);
    auto projects = TRY(modrinth_get_as<std::vector<MrProject>>(
        services, "/projects", {{"ids", compact_text_array(batch)}}));
    for (auto& p : projects) out.push_back(std::move(p));
  }
  return out;
}

Result<std::vector<MrVersion>> list_project_versions(
    const Services& services, std::string_view project_id,
    const std::optional<std::vector<std::string>>& loaders,
    const std::optional<std::string>& game_version, const CancelFlag* cancel) {
  QueryPairs query;
  // An empty list still sends "loaders=[]"; only an unset optional leaves the key out.
  if (loaders) query.emplace_back("loaders", compact_text_array(*loaders));
  if (game_version) query.emplace_back("game_versions", compact_text_array({*game_version}));
  // Only the id is encoded, so the slashes of the path itself stay separators.
  const std::string path = fmt::format("/project/{}/version", encode_path_segment(project_id));
  return modrinth_get_as<std::vector<MrVersion>>(services, path, query, cancel);
}

Result<MrVersion> get_version(const Services& services, std::string_view version_id,
                              const CancelFlag* cancel) {
  const std::string path = fmt::format("/version/{}", encode_path_segment(version_id));
  return modrinth_get_as<MrVersion>(services, path, {}, cancel);
}

}  // namespace quarn
