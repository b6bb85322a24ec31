#pragma once
// Where a server name's SRV records point.

#include <memory>
#include <optional>
#include <span>

#include "platform/srv_lookup.hpp"

namespace quarn {

// The resolver on the system's DNS settings, built on first use and shared
// by every ping of the process; null when it can't be built.
std::shared_ptr<const SrvResolver> system_srv_resolver();

// The record with the lowest priority, the first in the answer among
// equals (the weight is not used), its target without trailing dots.
std::optional<SrvRecord> preferred_srv(std::span<const SrvRecord> records);

}  // namespace quarn
