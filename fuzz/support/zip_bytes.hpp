#pragma once
// A zip archive built in memory (stored entries, libzip), for targets that
// wrap their input in a jar and for making seeds.

#include <string>
#include <utility>
#include <vector>

namespace quarn::fuzz {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // name, bytes
std::string zip_bytes(const ZipEntries& entries);

}  // namespace quarn::fuzz
