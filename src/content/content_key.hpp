#pragma once
// Content keys and kinds. A content file is named by "{folder}/{file}": its
// content folder and its name as it is when enabled, without ".disabled".
// A disabled file lies beside, with ".disabled" appended.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct ResolvedKey {
  std::filesystem::path path;  // the file as it is on disk now
  bool enabled = false;
};

struct KeyParts {
  std::string folder;  // "mods", "resourcepacks" or "shaderpacks"
  std::string file;    // the enabled name
};

// The key's folder and file, or "Invalid content key": no "/", a file part
// that is empty or holds "/", "\" or "..", a folder that is not one of the
// three. Touches no file.
Result<KeyParts> split_content_key(std::string_view key);

// The key's file in `game_dir`: the enabled name when anything is there
// (links followed), else the disabled one; "{file} is no longer in the
// instance folder." when neither is. Only looks.
Result<ResolvedKey> resolve_content_key(const std::filesystem::path& game_dir,
                                        std::string_view key);

// "mod" → "mods", "resourcepack" → "resourcepacks", "shader" →
// "shaderpacks", exactly; else "Unsupported content type '{kind}'".
Result<std::string> content_folder(std::string_view kind);
// The kind a scanned folder holds: "mods" → "mod", "resourcepacks" →
// "resourcepack", anything else "shader".
std::string content_kind_of_folder(std::string_view folder);

// "{}.disabled"
std::string disabled_name(std::string_view file);

}  // namespace quarn
