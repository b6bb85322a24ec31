#pragma once
// A folder of the fuzzing process's own for targets whose readers take files:
// made once under the temporary folder, emptied before each input, removed
// when the process ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/record_checks.hpp"

namespace quarn::fuzz {

class ScratchFolder {
 public:
  // The folder, empty.
  static const std::filesystem::path& fresh() {
    static ScratchFolder folder;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path_, ec))
      std::filesystem::remove_all(entry.path(), ec);
    return folder.path_;
  }

 private:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) broken("no scratch folder", pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) broken("the scratch file could not be written", file.string());
}

}  // namespace quarn::fuzz
