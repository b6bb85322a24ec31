/*
 * Supplies the process's shared SRV resolver and picks one record out of an answer.
 */
#include "servers/srv.hpp"

#include <algorithm>

namespace quarn {

std::shared_ptr<const SrvResolver> system_srv_resolver() {
  // Built once, even when several threads ask first together; a failure is kept as null and not
  // tried again.
  static const std::shared_ptr<const SrvResolver> resolver =
      []() -> std::shared_ptr<const SrvResolver> {
    auto made = SrvResolver::from_system();
    if (!made) return nullptr;
    return std::move(*made);
  }();
  return resolver;
}

std::optional<SrvRecord> preferred_srv(std::span<const SrvRecord> records) {
  auto best = std::min_element(
      records.begin(), records.end(),
      [](const SrvRecord& a, const SrvRecord& b) { return a.priority < b.priority; });
  // min_element gives end() only for an empty answer.
  if (best == records.end()) return std::nullopt;
  SrvRecord chosen = *best;
  while (chosen.target.ends_with('.')) chosen.target.pop_back();
  return chosen;
}

}  // namespace quarn
