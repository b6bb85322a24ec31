#pragma once
// Pack formats: the one the instance's game version reads, and whether a
// resource pack says it suits it.

#include <cstdint>
#include <optional>

#include "util/json.hpp"

namespace quarn {

struct Folders;
struct Instance;

// A whole number that fits 64 signed bits; a number written with a fraction
// or exponent, or one above 2^63-1, is none.
std::optional<std::int64_t> json_int64(const json::Value& v);
// The member `key` of an object as json_int64 reads it.
std::optional<std::int64_t> member_int64(const json::Value& object, const char* key);

// "pack_version" of version.json in versions/<v>/<v>.jar of the game data
// folder: a number, or an object's "resource", else its "resource_major".
// None when the version is no plain file name, the jar or entry is missing
// or unreadable, or the value has another form. Never fails.
std::optional<std::int64_t> game_pack_format(const Folders& folders, const Instance& instance);

// True when the pack's pack_format equals the game's, or lies at or below
// it with the game's at or below the pack's upper bound (supported_formats:
// an array's second element or an object's max_inclusive; pack_format is
// always the lower bound). None (unknown) when either format is missing or
// the pack.mcmeta has no non-empty "pack" object.
std::optional<bool> pack_supports_format(std::optional<std::int64_t> game,
                                         const std::optional<json::Value>& mcmeta);

}  // namespace quarn
