#pragma once
// Where this run keeps its files: the program's data folder and the held
// settings, whose gameDataDir says where the game's own folders are. A view
// of the application's own: whoever makes one keeps what it names alive for
// as long as it is used.

#include <filesystem>

#include "state/settings_slot.hpp"

namespace quarn {

struct Folders {
  const std::filesystem::path& data_dir;
  SettingsSlot& settings;
};

}  // namespace quarn
