#pragma once
// An empty folder for each input of a target whose readers walk a folder
// (a launcher's files, a game folder being filled): a folder of the
// process's scratch_dir(), emptied before it is handed out.

#include <filesystem>
#include <fstream>
#include <string_view>

#include "support/record_checks.hpp"
#include "support/scratch.hpp"

namespace quarn::fuzz {

inline const std::filesystem::path& fresh_folder() {
  static const std::filesystem::path folder = scratch_dir() / "fresh";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) broken("no scratch folder", folder.string());
  return folder;
}

// `bytes` as `file`, its folders made.
inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) broken("the scratch file could not be written", file.string());
}

}  // namespace quarn::fuzz
