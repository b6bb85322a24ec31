#pragma once
// A found instance read again from its row's path, as the import does before
// it copies anything.

#include <optional>
#include <string_view>

#include "importer/found_instance.hpp"

namespace quarn {

// The source of a row's path as it is now, or nothing when it is gone or no
// longer reads so. "{folder}#folder" is a plain game folder;
// "{folder}#{profile key}" (the folder or its launcher_profiles.json, the
// "#" tried from the right, so a "#" in a folder name or a key does no harm)
// is a profile of the official launcher; anything else an instance folder.
// Never fails; blocks on the disk.
std::optional<FoundInstance> reread_external_instance(std::string_view path);

}  // namespace quarn
