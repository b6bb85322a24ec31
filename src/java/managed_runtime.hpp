#pragma once
// Managed Java runtimes: the game vendor's runtimes, installed under the game
// data folder's "runtimes" folder and kept at the version it publishes.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/os_facts.hpp"
#include "state/core.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"

namespace quarn {

inline constexpr std::string_view kRuntimeIndexPath =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// The Java executable of the runtime `component`: installed or updated when
// the vendor publishes a newer one (built beside it and swapped in when
// complete), or, when the vendor has none for this platform, a Java found on
// the machine with the same major version.
Result<std::filesystem::path> ensure_java_runtime(const Core& core, const TaskHandle& task,
                                                  std::string_view component, std::uint32_t major,
                                                  const OsFacts& facts = os_facts());

}  // namespace quarn
