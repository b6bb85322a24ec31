#pragma once
// An instance as a reader of another launcher's files found it, and the row
// the Library page's import dialog shows for it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instances/record.hpp"
#include "util/json.hpp"

namespace quarn {

// The game version a found instance plays.
struct FoundVersion {
  enum class Kind { Exact, LatestRelease, LatestSnapshot, Unknown };
  Kind kind = Kind::Unknown;
  std::string id;  // Exact only; may be empty

  static FoundVersion exact(std::string id) { return {Kind::Exact, std::move(id)}; }
  static FoundVersion latest_release() { return {Kind::LatestRelease, {}}; }
  static FoundVersion latest_snapshot() { return {Kind::LatestSnapshot, {}}; }
  static FoundVersion unknown() { return {}; }
  bool operator==(const FoundVersion&) const = default;
};

// Which top-level entries of the game folder belong to the instance: with
// `only`, the named ones; otherwise all but the named ones. Names compare
// without regard to ASCII case.
struct CopyFilter {
  bool only = false;
  std::vector<std::string> names;
  bool operator==(const CopyFilter&) const = default;
};

struct FoundInstance {
  std::string source;  // the launcher or kind of folder, such as "CurseForge"
  // What reads it again on import: the instance folder; "{folder}#{profile
  // key}" for a profile of the official launcher; "{folder}#folder" for a
  // plain game folder.
  std::string path;
  std::string name;
  FoundVersion game_version;
  // One of the five loader keys, or another launcher's own name lower-cased
  // (which carries a problem).
  std::string loader = "vanilla";
  std::optional<std::string> loader_version;
  std::optional<std::filesystem::path> game_dir;  // whose files the import copies
  CopyFilter copy_filter;
  std::uint64_t play_time_secs = 0;
  std::optional<std::int64_t> last_played;  // ms since the Unix epoch
  std::optional<std::uint32_t> memory_mb;
  std::optional<std::string> jvm_args;
  std::optional<WindowSettings> window;
  std::optional<std::string> note;
  // Why it can't be imported; the import refuses with exactly this text.
  std::optional<std::string> problem;
};

// The row sent to the UI.
struct ExternalInstance {
  std::string source;
  std::string path;
  std::string name;
  std::string game_version;  // the exact id, else empty
  std::string loader;
  std::optional<std::string> loader_version;
  std::uint64_t mod_count = 0;
  std::uint64_t world_count = 0;
  std::uint64_t size_bytes = 0;
  std::uint64_t play_time_secs = 0;
  std::optional<std::string> imported_as;  // the id of an own instance imported from `path`
  std::optional<std::string> note;
  std::optional<std::string> problem;
};

void write_node(json::Writer& w, const ExternalInstance& row);
std::string ts_node(json::TsSink& ts, std::type_identity<ExternalInstance>);

}  // namespace quarn
