/*
 * Reads other launchers' JSON into nodes, takes typed members out of them and judges the finished
 * record. The lookups accept a null node and answer with an absent value, so they chain: what
 * found_object returns can go straight into found_text or found_count. finish_external_instance
 * comes last, once a reader has filled in the version, loader and game folder it tests.
 */
#include "importer/reader_common.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "instances/record.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "util/rfc3339.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

std::optional<Node> read_json_file(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  // The parser refuses a byte order mark, so its three bytes go first.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto doc = json::parse_document(text);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

std::optional<std::string> found_text(const Node* n, std::string_view key) {
  const Node* v = n ? json::last_member(*n, key) : nullptr;
  if (!v || v->type != Node::Type::String) return std::nullopt;
  return v->text;
}

const Node* found_object(const Node* n, std::string_view key) {
  const Node* v = n ? json::last_member(*n, key) : nullptr;
  return v && v->type == Node::Type::Object ? v : nullptr;
}

std::optional<std::uint64_t> found_count(const Node* n, std::string_view key) {
  const Node* v = n ? json::last_member(*n, key) : nullptr;
  if (!v || v->type != Node::Type::UInt) return std::nullopt;
  return v->uint_value;
}

FoundInstance finish_external_instance(FoundInstance found) {
  // Another program's text, held to what a name the player types may be.
  found.name = cut_instance_name(found.name);
  // A problem the reader has already set is the more specific one and stays; the disk isn't
  // touched then.
  if (found.problem) return found;
  if (found.game_version.kind == FoundVersion::Kind::Unknown) {
    found.problem = "Couldn't tell which Minecraft version this uses.";
  } else if (!is_known_loader(found.loader)) {
    found.problem = fmt::format("{} instances aren't supported yet.", found.loader);
  } else {
    if (!found.game_dir || !is_folder_at(*found.game_dir))
      found.problem =
          "This instance has no game folder yet. Launch it once in its own launcher, then import "
          "it.";
  }
  return found;
}

std::string map_external_loader(std::string_view name) {
  std::string lower = ascii_lower(name);
  if (lower.empty() || lower == "none") return "vanilla";
  if (lower == "neoforged") return "neoforge";
  return lower;
}

std::string folder_display_name(const fs::path& folder) {
  // "/a/b/" has an empty last name, so one step up gives "/a/b" and the name "b". The root is its
  // own parent, hence the has_relative_path test that ends the loop.
  fs::path p = folder;
  while (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  const fs::path name = p.filename();
  if (name.empty() || name == "." || name == "..") return "";
  return path_text(name);
}

std::optional<std::uint32_t> accept_memory_mb(std::uint64_t mb, std::uint64_t total_bytes) {
  if (mb > 0xFFFF'FFFFull) return std::nullopt;
  const std::uint64_t total_mb = total_bytes >> 20;
  // With 16384 MiB the limit is 15360. With 1536 MiB the spare is 512, so the limit is the floor
  // of 1024. Below 1024 the subtraction would wrap, so the spare is 0.
  const std::uint64_t spare = total_mb >= 1024 ? total_mb - 1024 : 0;
  const std::uint64_t limit = std::max<std::uint64_t>(spare, 1024);
  if (mb < 512 || mb > limit) return std::nullopt;
  return static_cast<std::uint32_t>(mb);
}

std::optional<std::int64_t> parse_rfc3339_millis(std::string_view text) {
  auto ms = rfc3339_to_unix_ms(text);
  if (!ms || *ms <= 0) return std::nullopt;
  return ms;
}

}  // namespace quarn
