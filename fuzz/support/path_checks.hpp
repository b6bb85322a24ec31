#pragma once
// The path guard's promise, checked: a name it accepts joins to a path that
// stays inside its folder, however the path is later normalised.

#include <filesystem>
#include <string>

#include "support/record_checks.hpp"
#include "util/paths.hpp"

namespace quarn::fuzz {

inline void expect_inside(const std::filesystem::path& base, const std::filesystem::path& joined,
                          const std::string& name) {
  const std::string detail = name + " -> " + joined.string();
  expect(path_starts_with(joined, base), "an accepted name leaves its folder", detail);
  const std::filesystem::path rest = joined.lexically_relative(base);
  for (const auto& part : rest) {
    expect(part != "..", "an accepted name climbs out of its folder", detail);
    expect(!part.has_root_path(), "an accepted name holds a root", detail);
  }
  expect(joined.native().find('\0') == std::string::npos, "an accepted name holds a NUL", detail);
  expect(path_starts_with(joined.lexically_normal(), base.lexically_normal()),
         "an accepted name normalises outside its folder", detail);
}

}  // namespace quarn::fuzz
