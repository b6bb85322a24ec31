#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

// True when `inner` equals `root` or lies below it, comparing whole components.
bool path_starts_with(const std::filesystem::path& inner, const std::filesystem::path& root);

// True when both name the same components: repeated separators, a
// trailing one and "." parts count for nothing; ".." is kept as written.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

// Joins a relative name taken from an archive, a manifest or an argument to
// `base`, refusing names that could leave it. Both "/" and "\" separate
// components, since archives made on Windows use either.
Result<std::filesystem::path> safe_archive_path(const std::filesystem::path& base,
                                                std::string_view name);

// A relative "/"-separated path from a document joined under `base`, refusing
// one that is empty, absolute or climbs out.
Result<std::filesystem::path> document_path(const std::filesystem::path& base,
                                            std::string_view relative);

// A name from a document used as one file or folder name (a version id, an
// index id, a file id): refused when empty, ".", "..", or holding a
// separator, a drive colon or a NUL.
Status check_file_name(std::string_view name);
// The test of check_file_name alone: true for one plain name.
bool is_one_file_name(std::string_view name);

}  // namespace quarn
