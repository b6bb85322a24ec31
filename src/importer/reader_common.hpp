#pragma once
// What every reader of another launcher's files shares: reading a JSON file
// of theirs, the values taken from it, the plausibility rules for what they
// store, and the last step that decides whether a found instance can be
// imported. Nothing here fails or writes: what can't be read is absent.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "importer/found_instance.hpp"
#include "util/json.hpp"

namespace quarn {

// The file as one JSON value, after a leading UTF-8 byte order mark; nothing
// when it can't be read (missing, not a regular file, over 16 MiB) or isn't
// exactly one JSON value with only white space after it. Blocks on the disk.
std::optional<json::Node> read_json_file(const std::filesystem::path& file);

// A member of an object taken as the type named, else nothing: a value of
// another type counts as absent, and so does anything in a `n` that is no
// object (null included). A repeated key counts with its last value.
std::optional<std::string> found_text(const json::Node* n, std::string_view key);
const json::Node* found_object(const json::Node* n, std::string_view key);
// An integer written without fraction or exponent, 0 or more, within 64 bits.
std::optional<std::uint64_t> found_count(const json::Node* n, std::string_view key);

// Cuts the name to kMaxInstanceNameChars characters, and fills `problem`
// when it is empty and the record can't be imported: an unknown version, a
// loader other than the five keys (exactly), a game folder that is missing
// or no folder. Blocks on the disk for the folder.
FoundInstance finish_external_instance(FoundInstance found);

// Another launcher's loader name as a loader key: ASCII lower-cased, then
// "", "none", "vanilla" → "vanilla" and "neoforged" → "neoforge"; anything
// else stays lower-cased (and is unsupported unless it is a key).
std::string map_external_loader(std::string_view name);

// The folder's last name as text (invalid UTF-8 replaced); "" for a path
// without one (the root). A trailing separator is no name of its own.
std::string folder_display_name(const std::filesystem::path& folder);

// A memory size another launcher stores, in MiB, kept only when it is at
// least 512 and at most the machine's memory less 1024 MiB (but never less
// than 1024): dropped, not clamped. `total_bytes` is the machine's memory.
std::optional<std::uint32_t> accept_memory_mb(std::uint64_t mb, std::uint64_t total_bytes);

// An RFC 3339 time as ms since the Unix epoch, kept only when after the
// epoch.
std::optional<std::int64_t> parse_rfc3339_millis(std::string_view text);

}  // namespace quarn
