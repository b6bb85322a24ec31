#pragma once
// One kept moment of play, in its two JSON forms: the record file, which
// holds only what the recorder knew, and the reply the web UI and the events
// get, which adds the media found beside the record.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "minecraft/launch/memory_seam.hpp"
#include "util/error.hpp"
#include "util/event.hpp"
#include "util/json.hpp"

namespace quarn {

struct Memory {
  std::string id;       // names the memory's files
  std::int64_t at = 0;  // ms since the Unix epoch; the listing's order
  std::string instance_id;
  std::string instance_name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> world;
  std::optional<std::string> server;
  std::string category;
  std::string title;
  std::string description;
  std::string advancement;
  std::optional<std::string> advancement_id;
  std::optional<Spot> spot;
  bool favorite = false;
  // Taken from the files beside the record on every read; never stored.
  std::optional<std::string> image;
  std::optional<std::string> thumb;
  std::optional<std::string> clip;
  std::optional<std::uint64_t> clip_bytes;
  bool operator==(const Memory&) const = default;
};

// The record file's text: pretty, the 15 stored keys in order with absent
// values as null, no media keys, no line break at the end.
std::string memory_file_text(const Memory& m);

// Decodes a record file's text. A repeated key, a required key missing, null
// or mistyped, or an "at", "x", "y" or "z" that is not a 64-bit integer is a
// Json error. Unknown keys are skipped; the media fields keep what the text
// held (callers replace them from the files).
Result<Memory> parse_memory_text(std::string_view text);
// The whole file (Io when it can't be read), then parse_memory_text.
// Blocks on the disk.
Result<Memory> parse_memory(const std::filesystem::path& path);

// Found by the JSON toolkit for a memory's "spot".
json::ReadResult<Spot> read_node(const json::Node& n, json::Road road, std::type_identity<Spot>);
void write_node(json::Writer& w, const Spot& s);
std::string ts_node(json::TsSink& ts, std::type_identity<Spot>);
// The reply form: the 15 stored keys, then "image", "thumb", "clip" and
// "clipBytes" each only when present.
void write_node(json::Writer& w, const Memory& m);
std::string ts_node(json::TsSink& ts, std::type_identity<Memory>);

// A memory saved during play, and later the same memory with its clip.
inline constexpr Event<Memory> kMemoryAdded{"memory://added"};
inline constexpr Event<Memory> kMemoryUpdated{"memory://updated"};

}  // namespace quarn
