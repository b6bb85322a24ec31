#pragma once
// What the machine says about itself: its operating system, processor,
// memory and display adapters.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

struct SystemFacts {
  std::string os;             // the system's own display name, else os_facts().os_name
  std::string cpu;            // the first processor's model text, trimmed; empty when unknown
  std::uint64_t cores = 0;    // physical cores; 0 when the system doesn't say
  std::uint64_t threads = 0;  // logical processors
  std::uint64_t available_memory_bytes = 0;  // 0 when unknown
  std::uint64_t own_resident_bytes = 0;      // this process's resident memory; 0 when unknown
};

// `root` is where the system's own folders are found ("/" on the machine
// itself; a copy of their layout in tests). Nothing here fails: a fact the
// system doesn't give takes the fallback named above. Reads a handful of
// small files; any thread.
SystemFacts read_system_facts(const std::filesystem::path& root = "/");

// The names of the display adapters, in the order of their bus addresses:
// "{vendor} {device}" as the system's table of hardware names spells them,
// or "{vendor id}:{device id}" in hex when the table lacks one of them or is
// missing. Adapters the system doesn't list as display devices on its
// peripheral bus are not named. Reads the whole name table (about a
// megabyte): ask once and keep the answer.
std::vector<std::string> read_display_adapters(const std::filesystem::path& root = "/");

}  // namespace quarn
