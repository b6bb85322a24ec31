/*
 * Compares paths by component and joins names from archives and documents to a base folder,
 * working on the text alone without looking at the disk. document_path() builds on
 * safe_archive_path() and also demands a part that names something; check_file_name() turns the
 * answer of is_one_file_name() into an error.
 */
#include "util/paths.hpp"

#include <fmt/format.h>

namespace quarn {

namespace fs = std::filesystem;

// Whole components must match, so "/a/bc" is not below "/a/b". Parts are compared as written: ".."
// is not resolved.
bool path_starts_with(const fs::path& inner, const fs::path& root) {
  auto i = inner.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != part) return false;
    ++i;
  }
  return true;
}

namespace {

std::vector<std::string> meaningful_parts(const fs::path& p) {
  std::vector<std::string> parts;
  for (const auto& part : p) {
    const std::string& text = part.native();
    // A trailing separator yields an empty part, which is dropped. "." is dropped except as the
    // first part, so "a/./b/" equals "a/b".
    if (text.empty() || (text == "." && !parts.empty())) continue;
    parts.push_back(text);
  }
  return parts;
}

}  // namespace

bool same_components(const fs::path& a, const fs::path& b) {
  return meaningful_parts(a) == meaningful_parts(b);
}

namespace {

bool is_drive_prefix(std::string_view part) {
  return part.size() >= 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool is_windows_absolute(std::string_view name) {
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (name.size() >= 3 && is_drive_prefix(name) && sep(name[2])) return true;  // C:\x
  return name.size() >= 2 && sep(name[0]) && sep(name[1]);                     // \\server\share
}

}  // namespace

Result<fs::path> safe_archive_path(const fs::path& base, std::string_view name) {
  // Runs on every platform, and before the leading separator test, so that \\server\share is
  // reported as absolute.
  if (is_windows_absolute(name))
    return fail(Error::msg(fmt::format("Refusing absolute path in archive: {}", name)));
  auto unsafe = [&] {
    return fail(Error::msg(fmt::format("Refusing unsafe path in archive: {}", name)));
  };
  if (name.find('\0') != std::string_view::npos) return unsafe();
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return unsafe();

  fs::path joined = base;
  std::size_t start = 0;
  // start ends at size() + 1, which stops the loop. Empty parts are skipped, so "a//b" joins as
  // "a/b", and an empty name gives base itself.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (!part.empty()) {
      // ".." is refused wherever it stands, even in "a/../b", which would stay inside. A part with
      // a drive prefix could replace the base when joined on Windows.
      if (part == ".." || is_drive_prefix(part)) return unsafe();
      // "\" is a separator in such names: "a\b.txt" lands in a/b.txt.
      joined /= fs::path(std::string(part));
    }
    start = end + 1;
  }
  return joined;
}

Result<fs::path> document_path(const fs::path& base, std::string_view relative) {
  auto joined = TRY(safe_archive_path(base, relative));
  // A name with no part of its own would stand for the folder itself.
  std::size_t start = 0;
  bool named = false;
  while (start <= relative.size() && !named) {
    auto end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    auto part = relative.substr(start, end - start);
    // "", "." and "./." never set this and are refused; "./a" passes through its second part.
    named = !part.empty() && part != ".";
    start = end + 1;
  }
  if (!named) return fail(Error::msg(fmt::format("Refusing unsafe path in archive: {}", relative)));
  return joined;
}

bool is_one_file_name(std::string_view name) {
  // The explicit length 3 keeps the NUL in the set; without it the literal would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Status check_file_name(std::string_view name) {
  if (!is_one_file_name(name))
    return fail(Error::msg(fmt::format("Refusing unsafe file name in game data: {}", name)));
  return ok();
}

}  // namespace quarn
