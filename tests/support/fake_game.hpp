#pragma once
// The stand-in game of the launch tests: a Java program that records how it
// was started and follows a script (see fakegame/FakeGame.java).

#include <filesystem>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn::testing {

std::filesystem::path fake_game_jar();
std::filesystem::path java_executable();
// Writes the script lines to `file` and returns the JVM argument naming it.
std::string fake_game_script(const std::filesystem::path& file,
                             const std::vector<std::string>& lines);
// What the fake game recorded in its working folder.
json::Value read_fake_game_capture(const std::filesystem::path& working_dir);

}  // namespace quarn::testing
