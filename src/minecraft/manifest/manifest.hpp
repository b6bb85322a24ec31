#pragma once
// The game vendor's version manifest: every published game version, and the
// latest release and snapshot. Fetched at most once per ten minutes per run,
// kept as a cache file for offline use.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/guarded.hpp"
#include "util/json.hpp"

namespace quarn {

struct Fetching;

struct Latest {
  std::string release;
  std::string snapshot;
  bool operator==(const Latest&) const = default;
};

struct ManifestEntry {
  std::string id;
  std::string type;
  std::string url;
  std::string release_time;
  std::optional<std::string> sha1;
  bool operator==(const ManifestEntry&) const = default;
};

struct VersionManifest {
  Latest latest;
  std::vector<ManifestEntry> versions;
  bool operator==(const VersionManifest&) const = default;
};

// The copy held by the state for this run.
struct CachedManifest {
  std::int64_t fetched_at = 0;  // ms since the Unix epoch
  VersionManifest manifest;
};

// The manifest fetched in this run. The lock is held across a fetch: callers
// that arrive meanwhile find its answer.
struct ManifestCache {
  Guarded<std::optional<CachedManifest>> held;
};

json::ReadResult<Latest> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<Latest>);
json::ReadResult<ManifestEntry> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<ManifestEntry>);
json::ReadResult<VersionManifest> read_node(const json::Node& n, json::Road road,
                                            std::type_identity<VersionManifest>);

// Text road.
Result<VersionManifest> read_version_manifest(std::string_view text);
// Value road.
Result<VersionManifest> version_manifest_from_value(const json::Value& value);

// A fresh copy (under ten minutes old) from `cache`, else the service's
// answer, else the cache file; the copy is kept in `cache` either way.
// Concurrent callers wait for one request.
Result<VersionManifest> get_version_manifest(const Fetching& core, ManifestCache& cache);
// The same with the wall clock given (ms since the Unix epoch).
Result<VersionManifest> get_version_manifest_at(const Fetching& core, ManifestCache& cache,
                                                const std::function<std::int64_t()>& clock);
// The entry of one version from the same copy (none when the list lacks it),
// without copying the whole list. A fetch for it stops once `cancel` is set.
Result<std::optional<ManifestEntry>> find_manifest_entry(const Fetching& core, ManifestCache& cache,
                                                         std::string_view id,
                                                         const std::atomic<bool>* cancel = nullptr);

// A copy under ten minutes old: now − fetched_at ≤ 599,999 (a negative age,
// after the clock went back, counts as fresh).
bool manifest_is_fresh(std::int64_t fetched_at, std::int64_t now_ms);

}  // namespace quarn
