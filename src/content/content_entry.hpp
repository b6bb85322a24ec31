#pragma once
// What the program knows of one content file (a mod, a resource pack, a
// shader pack), kept in the instance's content.json under the file's
// content key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// The kinds of content, and where what the program knows of a file came from.
inline constexpr std::array<std::string_view, 3> kProjectTypes{"mod", "resourcepack", "shader"};
inline constexpr std::array<std::string_view, 2> kContentSources{"modrinth", "local"};

struct ContentEntry {
  std::optional<std::string> project_id;  // the Modrinth project
  std::optional<std::string> version_id;  // the Modrinth version
  std::string title;
  std::optional<std::string> version_number;
  std::optional<std::string> icon_url;
  std::optional<std::string> local_icon;  // an icon in the icon cache, as text
  std::optional<std::string> sha1;
  std::optional<std::string> sha512;
  std::uint64_t size = 0;
  std::optional<std::string> url;
  std::string project_type;       // "mod", "resourcepack" or "shader"
  std::string source;             // "modrinth", or "local" for what the file says of itself
  std::int64_t installed_at = 0;  // ms since the epoch
  // For an entry a scan identified on Modrinth: whether its project's answer
  // could be read (false: the title is the version's name and the icon is
  // missing until a later scan reads the project). Absent in entries saved
  // before this was kept, and in the others; written only when set.
  std::optional<bool> project_read = std::nullopt;

  bool operator==(const ContentEntry&) const = default;
};

// Found by the toolkit: the thirteen members, absent ones as null (and
// `projectRead` only when set); missing
// keys take their defaults; a repeated key is refused on the text road.
json::ReadResult<ContentEntry> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<ContentEntry>);
void write_node(json::Writer& w, const ContentEntry& e);
std::string ts_node(json::TsSink& ts, std::type_identity<ContentEntry>);

}  // namespace quarn
