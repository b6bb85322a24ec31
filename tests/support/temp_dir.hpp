#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::testing {

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_text(const std::filesystem::path& file, std::string_view text);
std::string read_text(const std::filesystem::path& file);
// The names in `dir`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace quarn::testing
