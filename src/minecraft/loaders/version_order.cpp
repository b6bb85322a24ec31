/*
 * Gives each version text a numeric key and sorts rows by it, newest first, so "0.16.10" ranks
 * above "0.16.9", which a text comparison would reverse.
 */
#include "minecraft/loaders/version_order.hpp"

#include <algorithm>
#include <utility>

#include "minecraft/loaders/version_text.hpp"

namespace quarn {

VersionKey version_sort_key(std::string_view version) {
  VersionKey key;
  // Only the first dash splits; without one `dash` is npos and the `substr` below takes the whole
  // text.
  std::size_t dash = version.find('-');
  for (std::string_view piece : split_pieces(version.substr(0, dash), "."))
    key.numbers.push_back(piece_number(piece).value_or(0));
  if (dash != std::string_view::npos) {
    key.no_suffix = false;
    key.suffix = piece_number(split_pieces(version.substr(dash + 1), ".").back()).value_or(0);
  }
  return key;
}

void sort_loader_versions(std::vector<LoaderVersion>& rows) {
  if (rows.size() < 2) return;
  std::vector<std::pair<VersionKey, LoaderVersion>> keyed;
  keyed.reserve(rows.size());
  // Each key is made before its row's text is moved away, and only once per row.
  for (auto& row : rows) keyed.emplace_back(version_sort_key(row.version), std::move(row));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
}

}  // namespace quarn
