#include "minecraft/loaders/loader_documents.hpp"

#include "net/http.hpp"

namespace quarn {

namespace {

template <class R>
Result<R> fetch_document(AppState& state, const std::string& url, const char* cache_name) {
  if (!state.client) return fail(Error::http("no HTTP client"));
  return get_json_cached(*state.client, url, state.data_dir / "cache" / cache_name, document_as<R>);
}

}  // namespace

Result<StringListMap> fetch_forge_versions(AppState& state) {
  return fetch_document<StringListMap>(
      state, state.endpoints.forge_files.url("/maven-metadata.json"), "forge-metadata.json");
}

Result<Promos> fetch_forge_promotions(AppState& state) {
  return fetch_document<Promos>(state, state.endpoints.forge_files.url("/promotions_slim.json"),
                                "forge-promotions.json");
}

Result<std::vector<std::string>> fetch_neoforge_versions(AppState& state) {
  auto resp = TRY(fetch_document<Resp>(state, state.endpoints.neoforge_versions.base(),
                                       "neoforge-versions.json"));
  return std::move(resp.versions);
}

}  // namespace quarn
