#pragma once
// The Java command line of one game: everything after the Java executable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instances/record.hpp"
#include "minecraft/install/install.hpp"
#include "minecraft/launch/session.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;

// The memory check takes the total physical memory from here (bytes).
struct CommandLineInputs {
  std::uint64_t total_memory_bytes = 0;
};

Result<std::vector<std::string>> build_launch_command(const Folders& folders,
                                                      const Instance& instance,
                                                      const InstalledVersion& installed,
                                                      const LaunchAuth& auth,
                                                      const LaunchOptions& options);
Result<std::vector<std::string>> build_launch_command(
    const Folders& folders, const Instance& instance, const InstalledVersion& installed,
    const LaunchAuth& auth, const LaunchOptions& options, const CommandLineInputs& inputs);

// User-typed arguments: double quotes group (and are dropped), no escapes.
std::vector<std::string> split_jvm_args(std::string_view text);
std::vector<std::string> jvm_preset_flags(std::string_view preset, std::uint32_t java_major);
// The Java major of the runtime behind `java`, read from its home's release
// file (the executable's real path, two folders up); `fallback` otherwise.
std::uint32_t runtime_java_major(const std::filesystem::path& java, std::uint32_t fallback);

}  // namespace quarn
