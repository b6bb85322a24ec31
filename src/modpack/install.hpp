#pragma once
// A .mrpack becomes a new, ready-to-play instance; the two commands that
// bring a pack from Modrinth or from a file end here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "instances/record.hpp"
#include "minecraft/install/install.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"

namespace quarn {

class RunningGames;

// Creates the instance, downloads the pack's files, copies its overrides,
// installs the version and loader, then selects it and tells the UI. A
// failure once the instance exists removes its folder again. Sets stages
// on `task`; neither starts nor ends it.
Result<InstanceView> install_mrpack(const Installer& installer, const RunningGames& running,
                                    const TaskHandle& task, const std::filesystem::path& archive,
                                    std::optional<ModpackRef> origin);

// Half the machine's memory in MiB, 1024..6144, a multiple of 512.
std::uint32_t modpack_memory_mb(std::uint64_t total_bytes);

struct ModpackProject {
  std::string project_id;
  std::optional<std::string> version_id;
  std::string title;
  std::optional<std::string> icon_url;
};

// The instances' list changed (a modpack became one); the page asks again.
inline constexpr Event<std::nullptr_t> kInstancesChanged{"instances://changed"};

// The commands: each runs under its own "modpack" task and gives the new
// instance's view.
Result<InstanceView> install_modpack(const Installer& installer, const RunningGames& running,
                                     const ModpackProject& project);
Result<InstanceView> import_modpack_file(const Installer& installer, const RunningGames& running,
                                         const std::string& path);

}  // namespace quarn
