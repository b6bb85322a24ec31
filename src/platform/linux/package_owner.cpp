/*
 * Finds which dpkg package installed a file by searching the package lists for a line that names
 * it. owning_package resolves the file once, then reads one list after another until one matches;
 * no match, an unresolvable file or an unreadable lists folder gives nullopt.
 */
#include "platform/package_owner.hpp"

#include <fmt/format.h>

#include <fstream>
#include <string_view>

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The package a list is named for: "libc6:amd64.list" is libc6's.
std::string package_of_list(const fs::path& list) {
  std::string name = list.stem().string();
  if (auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);
  return name;
}

bool same_file(const fs::path& listed, const fs::path& real_file) {
  std::error_code ec;
  // Compares the files themselves, so a line that reaches the file through a linked folder matches
  // too.
  return fs::equivalent(listed, real_file, ec) && !ec;
}

// Only lines that end in the file's own name are worth resolving.
bool lists_file(const fs::path& list, const fs::path& real_file) {
  // The slash keeps a line such as "/usr/bin/myjava" from passing for "java".
  const std::string name = fmt::format("/{}", real_file.filename().string());
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (std::string_view(line).ends_with(name) && same_file(line, real_file)) return true;
  return false;
}

}  // namespace

fs::path package_lists_dir() {
  return "/var/lib/dpkg/info";
}

std::optional<std::string> owning_package(const fs::path& file, const fs::path& lists_dir) {
  std::error_code ec;
  const fs::path real_file = fs::canonical(file, ec);
  if (ec) return std::nullopt;
  for (fs::directory_iterator it(lists_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& list = it->path();
    std::error_code kind;
    if (list.extension() != ".list" || !it->is_regular_file(kind)) continue;
    if (lists_file(list, real_file)) return package_of_list(list);
  }
  return std::nullopt;
}

}  // namespace quarn
