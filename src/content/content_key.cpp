/*
 * Translates between content keys, files on disk and kinds of content. split_content_key is the
 * gate: a key becomes a path only after it has passed, which keeps the result inside one of the
 * three content folders. resolve_content_key then finds which of the two possible names is on
 * disk.
 */
#include "content/content_key.hpp"

#include <fmt/format.h>

#include "platform/path_queries.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Error invalid_key() {
  return Error::msg("Invalid content key");
}

}  // namespace

// Splits at the first slash: "mods/a.jar" gives "mods" and "a.jar", while "mods/x/a.jar" leaves
// "x/a.jar" as the file and is refused for its second slash.
Result<KeyParts> split_content_key(std::string_view key) {
  auto slash = key.find('/');
  if (slash == std::string_view::npos) return fail(invalid_key());
  std::string_view folder = key.substr(0, slash);
  std::string_view file = key.substr(slash + 1);
  // An empty file part would name the folder itself.
  if (file.empty() || file.find_first_of("/\\") != std::string_view::npos ||
      file.find("..") != std::string_view::npos)
    return fail(invalid_key());
  if (folder != "mods" && folder != "resourcepacks" && folder != "shaderpacks")
    return fail(invalid_key());
  return KeyParts{std::string(folder), std::string(file)};
}

Result<ResolvedKey> resolve_content_key(const fs::path& game_dir, std::string_view key) {
  auto parts = TRY(split_content_key(key));
  fs::path enabled = game_dir / parts.folder / parts.file;
  // Looked for first, so the enabled file wins when both are there.
  if (exists_at(enabled)) return ResolvedKey{std::move(enabled), true};
  fs::path disabled = game_dir / parts.folder / disabled_name(parts.file);
  if (exists_at(disabled)) return ResolvedKey{std::move(disabled), false};
  return fail(Error::msg(fmt::format("{} is no longer in the instance folder.", parts.file)));
}

Result<std::string> content_folder(std::string_view kind) {
  if (kind == "mod") return std::string("mods");
  if (kind == "resourcepack") return std::string("resourcepacks");
  if (kind == "shader") return std::string("shaderpacks");
  return fail(Error::msg(fmt::format("Unsupported content type '{}'", kind)));
}

// Undoes content_folder for its three folders but cannot fail, so callers should pass only one of
// those.
std::string content_kind_of_folder(std::string_view folder) {
  if (folder == "mods") return "mod";
  if (folder == "resourcepacks") return "resourcepack";
  return "shader";
}

// Appends rather than replacing the ending, so the enabled name can be had back by cutting the
// suffix.
std::string disabled_name(std::string_view file) {
  return fmt::format("{}.disabled", file);
}

}  // namespace quarn
