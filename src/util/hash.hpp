#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

std::string hex_encode(std::string_view bytes);
std::string sha1_hex(std::string_view bytes);
// Reads the file through one 256 KiB buffer.
Result<std::string> sha1_file(const std::filesystem::path& path);
// Equal length and equal letters regardless of ASCII case.
bool same_digest(std::string_view a, std::string_view b);

}  // namespace quarn
