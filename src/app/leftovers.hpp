#pragma once
// What runs killed mid-write left behind, removed at the start: the
// temporaries of our writers in every folder the program writes in, the
// pictures of skin adds cut short, the folders of killed builds, recorders
// and database scans. Only what the program itself writes at each place
// goes: in an instance's game folder a file of the player's named like one
// of our temporaries stays.

#include <chrono>
#include <filesystem>

#include "platform/temporaries.hpp"

namespace quarn {

// The program's own folders beside the data folder's records: one listing
// each, before the first command. `started` is a time of file_clock_now();
// anything this run makes is younger and stays, and so does anything
// another copy of the program still holds. Blocks on the disk.
void remove_leftovers(const std::filesystem::path& data_dir, const std::filesystem::path& game_dir,
                      std::chrono::system_clock::time_point started);

// The trees: the instances folder (killed builds, and the temporaries of
// what the program writes in each instance) and every tree only the program
// writes in (the cache, versions, libraries, assets, runtimes), at any
// depth. It walks them whole, so it runs beside the start, while commands
// already write theirs. Blocks on the disk.
void sweep_game_folders(const std::filesystem::path& data_dir,
                        const std::filesystem::path& game_dir,
                        std::chrono::system_clock::time_point started);

// Where an instance folder holds files the program writes: its records,
// the game's options, the launch log, the content the player adds and the
// legacy assets an install copies.
TemporaryPlaces instance_temporary_places();

}  // namespace quarn
