/*
 * Fetches the Forge and NeoForge version documents through one helper that pairs each URL with a
 * cache file and a record type.
 */
#include "minecraft/loaders/loader_documents.hpp"

#include "net/http.hpp"

namespace quarn {

namespace {

// R picks the parser, document_as<R>, that get_json_cached is given. Each document needs a
// cache_name of its own, or two would share one file.
template <class R>
Result<R> fetch_document(const Fetching& core, const std::string& url, const char* cache_name,
                         const CancelFlag* cancel) {
  // Without a client the call ends here, so the cache isn't tried either.
  if (!core.client) return fail(Error::http("no HTTP client"));
  return get_json_cached(*core.client, url, core.data_dir / "cache" / cache_name, document_as<R>,
                         cancel);
}

}  // namespace

Result<StringListMap> fetch_forge_versions(const Fetching& core, const CancelFlag* cancel) {
  return fetch_document<StringListMap>(core, core.endpoints.forge_files.url("/maven-metadata.json"),
                                       "forge-metadata.json", cancel);
}

Result<Promos> fetch_forge_promotions(const Fetching& core, const CancelFlag* cancel) {
  return fetch_document<Promos>(core, core.endpoints.forge_files.url("/promotions_slim.json"),
                                "forge-promotions.json", cancel);
}

Result<std::vector<std::string>> fetch_neoforge_versions(const Fetching& core,
                                                         const CancelFlag* cancel) {
  // TRY hands an error on to the caller; on success only the version list is moved out of the
  // record.
  auto resp = TRY(fetch_document<Resp>(core, core.endpoints.neoforge_versions.base(),
                                       "neoforge-versions.json", cancel));
  return std::move(resp.versions);
}

}  // namespace quarn
