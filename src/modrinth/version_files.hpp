#pragma once
// Modrinth's lookup of files by their digest.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modrinth/records.hpp"
#include "util/error.hpp"

namespace quarn {

struct Services;

// An answer of either lookup: an object of versions by digest. Http error
// (the client's decoding failure) for anything else, a digest given twice
// included.
Result<std::map<std::string, MrVersion>> read_versions_by_hash(std::string_view body);

// POST {modrinthApi}/version_files with {"hashes":[...],"algorithm":"sha1"}:
// the versions Modrinth knows, by digest (unknown digests are missing). A
// transport failure or an unreadable body is an Http error; a status outside
// 200..299 "Modrinth lookup failed ({code} {reason}).".
Result<std::map<std::string, MrVersion>> lookup_versions_by_hash(
    const Services& services, const std::vector<std::string>& sha1s);

// POST {modrinthApi}/version_files/update with {"algorithm":"sha1",
// "game_versions":[game_version],"hashes":[...],"loaders":[...]} (the empty
// lists too): for each digest Modrinth knows, the latest version of its
// project that suits the game version and one of the loaders. A transport
// failure or an unreadable body (a digest given twice included) is an Http
// error; a status outside 200..299 "Modrinth update check failed ({code}
// {reason}).". Blocks on the network.
Result<std::map<std::string, MrVersion>> latest_versions_by_hash(
    const Services& services, const std::vector<std::string>& sha1s,
    const std::string& game_version, const std::vector<std::string>& loaders);

}  // namespace quarn
