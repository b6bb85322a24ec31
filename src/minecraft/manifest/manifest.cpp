/*
 * Reads the version manifest and keeps one copy in a `ManifestCache` for the lookups to share.
 * They go through `with_manifest`, which under the cache's lock takes a fresh copy or fetches a
 * new one, then runs the caller's function on it. `get_version_manifest_at` lets its caller supply
 * the clock that ages the copy; the other lookups use `unix_time_ms`.
 */
#include "minecraft/manifest/manifest.hpp"

#include <chrono>
#include <mutex>

#include "net/http.hpp"
#include "state/core.hpp"
#include "util/clock.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

json::ReadResult<Latest> read_node(const Node& n, Road road, std::type_identity<Latest>) {
  static const std::vector<Field<Latest>> fields{
      json::field("release", &Latest::release, true),
      json::field("snapshot", &Latest::snapshot, true),
  };
  return json::read_record(n, road, "struct Latest", Latest{}, fields);
}

json::ReadResult<ManifestEntry> read_node(const Node& n, Road road,
                                          std::type_identity<ManifestEntry>) {
  static const std::vector<Field<ManifestEntry>> fields{
      json::field("id", &ManifestEntry::id, true),
      json::field("type", &ManifestEntry::type, true),
      json::field("url", &ManifestEntry::url, true),
      json::field("releaseTime", &ManifestEntry::release_time, true),
      json::field("sha1", &ManifestEntry::sha1),
  };
  return json::read_record(n, road, "struct ManifestEntry", ManifestEntry{}, fields);
}

json::ReadResult<VersionManifest> read_node(const Node& n, Road road,
                                            std::type_identity<VersionManifest>) {
  // Reading goes down from here: `latest` and each element of `versions` have their own overload
  // above.
  static const std::vector<Field<VersionManifest>> fields{
      json::field("latest", &VersionManifest::latest, true),
      json::field("versions", &VersionManifest::versions, true),
  };
  return json::read_record(n, road, "struct VersionManifest", VersionManifest{}, fields);
}

// A syntax error and a wrong shape are found in separate steps, but both come back through
// `json::to_error`.
Result<VersionManifest> read_version_manifest(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto m = json::read_as<VersionManifest>(*doc, Road::Text);
  if (!m) return fail(json::to_error(m.error()));
  return std::move(*m);
}

Result<VersionManifest> version_manifest_from_value(const json::Value& value) {
  auto m = json::read_as<VersionManifest>(json::from_value(value), Road::Value);
  if (!m) return fail(json::to_error(m.error()));
  return std::move(*m);
}

// A copy fetched at 1,000,000 is fresh up to 1,599,999 and stale at 1,600,000.
bool manifest_is_fresh(std::int64_t fetched_at, std::int64_t now_ms) {
  return now_ms - fetched_at <= 599'999;
}

namespace {

Result<VersionManifest> version_manifest_from_node(const Node& document) {
  auto m = json::read_as<VersionManifest>(document, Road::Value);
  if (!m) return fail(json::to_error(m.error()));
  return std::move(*m);
}

// Runs `use` on the copy in `cache`, fetched first unless fresh.
template <class Use>
auto with_manifest(const Fetching& core, ManifestCache& cache,
                   const std::function<std::int64_t()>& clock, Use use,
                   const CancelFlag* cancel = nullptr)
    -> Result<std::invoke_result_t<Use&, const VersionManifest&>> {
  using Out = Result<std::invoke_result_t<Use&, const VersionManifest&>>;
  // Held across the request: callers that arrive meanwhile find its answer.
  return cache.held.with_locked([&](std::optional<CachedManifest>& cached) -> Out {
    // `use` runs under the lock but its result leaves it, so it must return copies, not references
    // into the manifest, which a later fetch replaces. A slow `use` also holds up the other
    // callers.
    if (cached && manifest_is_fresh(cached->fetched_at, clock())) return use(cached->manifest);
    // Checked after the fresh copy, so a manifest already held still answers without a client.
    if (!core.client) return fail(Error::http("no HTTP client"));
    auto cache_file = core.data_dir / "cache" / "version_manifest_v2.json";
    std::string url = core.endpoints.version_manifest.url("/mc/game/version_manifest_v2.json");
    // The cache file is replaced only by an answer that reads as a
    // manifest, so a broken answer never costs the offline copy.
    auto manifest =
        get_document_cached(*core.client, url, cache_file, version_manifest_from_node, cancel);
    // `cached` stays as it was, missing or stale, so the next caller tries the fetch again.
    if (!manifest) return fail(std::move(manifest.error()));
    // The clock is read again because the request may have taken long: the ten minutes run from
    // the answer. A copy that came from the cache file gets the same stamp, so offline callers
    // don't ask the network again until it has aged.
    cached = CachedManifest{clock(), std::move(*manifest)};
    return use(cached->manifest);
  });
}

}  // namespace

Result<VersionManifest> get_version_manifest_at(const Fetching& core, ManifestCache& cache,
                                                const std::function<std::int64_t()>& clock) {
  // Copies the whole list out from under the lock; to look up a single version,
  // `find_manifest_entry` is cheaper.
  return with_manifest(core, cache, clock, [](const VersionManifest& m) { return m; });
}

Result<VersionManifest> get_version_manifest(const Fetching& core, ManifestCache& cache) {
  return get_version_manifest_at(core, cache, unix_time_ms);
}

Result<std::optional<ManifestEntry>> find_manifest_entry(const Fetching& core, ManifestCache& cache,
                                                         std::string_view id,
                                                         const CancelFlag* cancel) {
  return with_manifest(
      core, cache, unix_time_ms,
      [id](const VersionManifest& m) -> std::optional<ManifestEntry> {
        // The first entry with the id wins and is copied, so it stays valid after the lock is
        // released. An unknown id gives an empty optional in a successful result, which callers
        // must tell apart from a failed fetch.
        for (const auto& e : m.versions)
          if (e.id == id) return e;
        return std::nullopt;
      },
      cancel);
}

}  // namespace quarn
