#pragma once

#include <filesystem>
#include <optional>

namespace quarn {

// The folder of the running program's executable, or none when the system
// cannot say.
std::optional<std::filesystem::path> program_dir();

}  // namespace quarn
