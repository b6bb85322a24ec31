/*
 * Gathers facts about the machine into one record and describes it as JSON and as a TypeScript
 * type. collect_system_info does the reading, and system_info_from does the conversion from values
 * handed to it, so the record can be built without touching the hardware. Only the adapter names
 * are kept between calls; the other facts are read each time.
 */
#include "system/system_info.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/system_memory.hpp"
#include "state/settings.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

// Caps instead of letting the cast wrap: 2^52 bytes are 2^32 MiB, which a plain cast would turn
// into 0 and this turns into 4,294,967,295.
std::uint32_t mib32(std::uint64_t bytes) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(bytes >> 20, std::numeric_limits<std::uint32_t>::max()));
}

// The hardware doesn't change under a running program, and naming it reads a
// megabyte of table.
const std::vector<std::string>& display_adapters() {
  static std::once_flag once;
  static std::vector<std::string> names;
  // Once this has returned, `names` is only read, so callers share it without a lock. If the read
  // throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { names = read_display_adapters(); });
  return names;
}

}  // namespace

SystemInfo collect_system_info() {
  const SystemFacts facts = read_system_facts();
  // The kept list is copied into the by-value parameter, so the move in system_info_from empties
  // that copy and not the static.
  return system_info_from(facts, display_adapters(), total_memory_bytes());
}

SystemInfo system_info_from(const SystemFacts& facts, std::vector<std::string> gpus,
                            std::uint64_t total_memory_bytes) {
  SystemInfo info;
  info.os = facts.os;
  info.cpu = facts.cpu;
  info.cores = facts.cores;
  info.threads = facts.threads;
  info.total_memory_mb = mib32(total_memory_bytes);
  info.available_memory_mb = mib32(facts.available_memory_bytes);
  info.gpus = std::move(gpus);
  info.launcher_memory_mb = mib32(facts.own_resident_bytes);
  // Both recommendations start from the total in MiB, so total_memory_mb must be set before them;
  // until then it is 0.
  info.recommended_vanilla_mb = memory_default_mb(info.total_memory_mb);
  info.recommended_modded_mb = memory_modded_mb(info.total_memory_mb);
  return info;
}

namespace {

const std::vector<json::Field<SystemInfo>>& system_info_fields() {
  static const std::vector<json::Field<SystemInfo>> fields{
      json::field("os", &SystemInfo::os),
      json::field("cpu", &SystemInfo::cpu),
      json::field("cores", &SystemInfo::cores),
      json::field("threads", &SystemInfo::threads),
      json::field("totalMemoryMb", &SystemInfo::total_memory_mb),
      json::field("availableMemoryMb", &SystemInfo::available_memory_mb),
      json::field("gpus", &SystemInfo::gpus),
      json::field("launcherMemoryMb", &SystemInfo::launcher_memory_mb),
      json::field("recommendedVanillaMb", &SystemInfo::recommended_vanilla_mb),
      json::field("recommendedModdedMb", &SystemInfo::recommended_modded_mb),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const SystemInfo& v) {
  json::write_record(w, v, system_info_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<SystemInfo>) {
  return json::ts_record(ts, "SystemInfo", system_info_fields());
}

}  // namespace quarn
