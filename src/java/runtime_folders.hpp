#pragma once
// Small file facts about Java homes and managed runtime folders.

#include <filesystem>
#include <string_view>

#include "platform/os_facts.hpp"
#include "util/error.hpp"

namespace quarn {

// The Java launcher of a home: jre.bundle/Contents/Home/bin/<java> when that
// file exists, else bin/<java> (not checked).
std::filesystem::path java_exe_in(const std::filesystem::path& home,
                                  const OsFacts& facts = os_facts());

// The folder's ".quarn-complete" marker holds `expected` (surrounding white
// space aside). Never fails.
bool runtime_complete(std::string_view expected, const std::filesystem::path& runtime_dir);

// Deletes one file.
Status remove_file_at(std::filesystem::path path);

}  // namespace quarn
