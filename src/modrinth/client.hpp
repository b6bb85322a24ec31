#pragma once
// The client of Modrinth's API (version 2, `modrinthApi`): one GET that turns
// statuses into the player's messages, and the typed lookups built on it. No
// state, no cache, no retry: each call sends its request(s) and returns a
// fresh result. Called from worker threads; several may run at once.
//
// Failures: 429 "Modrinth is rate-limiting requests. Wait a few seconds and
// try again."; 404 "Not found on Modrinth."; any other status outside
// 200..299 "Modrinth returned an error ({code} {reason})."; a transport
// failure, or a body that is not one JSON value of the expected shape with
// only white space after it (a 204 without a body too), is an Http error.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modrinth/records.hpp"
#include "util/error.hpp"

namespace quarn {

struct Services;

// Query pairs in their order, form-encoded after "?" (none: no "?").
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The compact JSON array of the texts (["a","b"]), as query values carry them.
std::string compact_text_array(const std::vector<std::string>& texts);

// GET {modrinthApi}{path}{?query}: the body as any JSON value. `path` starts
// with "/"; ids placed into it must be passed through encode_path_segment.
Result<json::Value> modrinth_get(const Services& services, std::string_view path,
                                 const QueryPairs& query);

// The projects for `ids`, in batches of at most 100 sent one after another
// (GET /projects?ids=[...]); no ids, no request. The result is what Modrinth
// answered, in batch order: unknown ids are missing, nothing is matched or
// counted. A failed batch fails the call.
Result<std::vector<MrProject>> fetch_projects(const Services& services,
                                              const std::vector<std::string>& ids);

// GET /project/{id}/version with "loaders" (when given, an empty list too)
// and "game_versions" (a one-text array, when given), in Modrinth's order.
// Both lookups below stop with Error::Cancelled once `cancel` is set.
Result<std::vector<MrVersion>> list_project_versions(
    const Services& services, std::string_view project_id,
    const std::optional<std::vector<std::string>>& loaders,
    const std::optional<std::string>& game_version, const std::atomic<bool>* cancel = nullptr);

// GET /version/{id}.
Result<MrVersion> get_version(const Services& services, std::string_view version_id,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace quarn
