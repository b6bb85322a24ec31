#pragma once
// Semantic versions (SemVer 2.0.0), for telling whether the feed's version is
// newer than the running one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // The dot-separated identifiers after "-"; empty for a release. Build
  // metadata (after "+") is checked and dropped: it has no precedence.
  std::vector<std::string> prerelease;
};

// The whole text must be one version: no "v" before it, no blanks, no
// leading zeros in numbers.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence as SemVer 2.0.0 §11 orders it: 1.0.0-alpha < 1.0.0-alpha.1 <
// 1.0.0-beta < 1.0.0-rc.1 < 1.0.0.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace quarn
