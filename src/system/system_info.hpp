#pragma once
// A snapshot of the machine for the Performance and Settings pages, with the
// memory sizes recommended for a new instance.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_facts.hpp"
#include "util/json.hpp"

namespace quarn {

// Memory figures are whole MiB, rounded down.
struct SystemInfo {
  std::string os;
  std::string cpu;
  std::uint64_t cores = 0;
  std::uint64_t threads = 0;
  std::uint32_t total_memory_mb = 0;
  std::uint32_t available_memory_mb = 0;
  std::vector<std::string> gpus;
  std::uint32_t launcher_memory_mb = 0;
  std::uint32_t recommended_vanilla_mb = 0;
  std::uint32_t recommended_modded_mb = 0;
};

// A fresh snapshot of this machine. The adapter names are read by the first
// call of the process and kept: a concurrent first call waits for them.
// Never fails; blocks on a few small files (the first call also on the
// hardware name table): call it on the blocking pool.
SystemInfo collect_system_info();

// The record from facts already read, the adapter names and the total
// physical memory in bytes.
SystemInfo system_info_from(const SystemFacts& facts, std::vector<std::string> gpus,
                            std::uint64_t total_memory_bytes);
void write_node(json::Writer& w, const SystemInfo& v);
std::string ts_node(json::TsSink& ts, std::type_identity<SystemInfo>);

}  // namespace quarn
