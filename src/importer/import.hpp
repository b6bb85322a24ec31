#pragma once
// Importing a found instance: reading its source again, creating the Quarn
// instance with what it carries over, and copying its game files under a
// task of kind "copy".

#include <optional>
#include <string>
#include <string_view>

#include "importer/found_instance.hpp"
#include "util/error.hpp"

namespace quarn {

struct AppState;

// The source of a row's path as it is now, or nothing when it is gone or no
// longer reads so. "{folder}#folder" is a plain game folder;
// "{folder}#{profile key}" (the folder or its launcher_profiles.json, the
// "#" tried from the right, so a "#" in a folder name or a key does no harm)
// is a profile of the official launcher; anything else an instance folder.
// Never fails; blocks on the disk.
std::optional<FoundInstance> reread_external_instance(std::string_view path);

// The command's body: reads the source again, creates the instance (icon
// "grass" for vanilla, else "diamond") with the source's play time, last
// play, memory, JVM arguments, window and `importedFrom`, copies its files,
// selects it and sends settings://changed; replies with its view as JSON. A
// failed or cancelled copy removes the new instance's folder again. Runs on
// a runtime worker; the re-read, the copy and the removal on the blocking
// pool.
Result<std::string> import_external_instance(AppState& state, const std::string& path);

}  // namespace quarn
