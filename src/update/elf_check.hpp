#pragma once
// Whether a downloaded file can take the place of the program: a 64-bit
// little-endian ELF executable for x86-64, whole as far as its header tells.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// The first bytes of a file (at least the 64 of the ELF header, when the
// file has them) and its size.
bool is_x86_64_program(std::string_view head, std::uint64_t file_size);

// Msg "The update isn't a Linux x86-64 program." when the file is not one.
Status check_x86_64_program(const std::filesystem::path& file);

// The version text of the program's version note (version_note.hpp), found
// in its note sections; none when it carries none or its section headers
// don't lead to one. Io when the file can't be read.
Result<std::optional<std::string>> program_version(const std::filesystem::path& file);

}  // namespace quarn
