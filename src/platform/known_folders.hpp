#pragma once

#include <filesystem>

#include "util/error.hpp"

namespace quarn {

inline constexpr const char* kAppIdentifier = "app.quarn.launcher";

// The per-user data folder of the desktop ($XDG_DATA_HOME, else
// ~/.local/share).
Result<std::filesystem::path> user_data_dir();
// The per-user configuration folder of the desktop ($XDG_CONFIG_HOME, else
// ~/.config).
Result<std::filesystem::path> user_config_dir();
// That folder joined with the application identifier.
Result<std::filesystem::path> app_data_dir();
// The user's home folder.
Result<std::filesystem::path> home_dir();

}  // namespace quarn
