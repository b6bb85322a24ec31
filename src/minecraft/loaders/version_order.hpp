#pragma once
// The newest-first order of Fabric and Quilt loader versions: numeric and
// tolerant, so that any text ranks somewhere and nothing fails.

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minecraft/install/loader_seam.hpp"

namespace quarn {

// Compared member by member in this order; the greater key is the newer
// version.
struct VersionKey {
  // One per "."-separated piece before the first "-"; a piece that is not a
  // plain number counts as 0. Never empty.
  std::vector<std::uint64_t> numbers;
  // A release ranks above its "-" versions with the same numbers.
  bool no_suffix = true;
  // The number in the last "."-separated piece after the first "-" (so
  // beta.18 and rc.18 rank alike); 0 without a "-".
  std::uint64_t suffix = 0;

  auto operator<=>(const VersionKey&) const = default;
};

VersionKey version_sort_key(std::string_view version);

// Newest first by `version`; rows that rank alike keep their order.
void sort_loader_versions(std::vector<LoaderVersion>& rows);

}  // namespace quarn
