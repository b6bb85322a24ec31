#pragma once
// Modrinth's lookup of files by their digest.

#include <map>
#include <string>
#include <vector>

#include "modrinth/records.hpp"
#include "util/error.hpp"

namespace quarn {

struct AppState;

// POST {modrinthApi}/version_files with {"hashes":[...],"algorithm":"sha1"}:
// the versions Modrinth knows, by digest (unknown digests are missing). A
// transport failure or an unreadable body is an Http error; a status outside
// 200..299 "Modrinth lookup failed ({code} {reason}).".
Result<std::map<std::string, MrVersion>> lookup_versions_by_hash(
    AppState& state, const std::vector<std::string>& sha1s);

}  // namespace quarn
