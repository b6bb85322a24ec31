// The guards every name from an archive, a manifest or a document passes
// before it becomes a path: whatever they accept stays inside its folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/path_checks.hpp"
#include "util/paths.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  namespace fs = std::filesystem;
  // Both a plain folder and one written with a trailing separator, as callers
  // build them either way.
  static const fs::path bases[] = {"/fuzz/game", "/fuzz/game/", "relative/game"};
  const std::string name(reinterpret_cast<const char*>(data), size);

  for (const fs::path& base : bases) {
    if (auto joined = safe_archive_path(base, name)) fuzz::expect_inside(base, *joined, name);
    if (auto joined = document_path(base, name)) {
      fuzz::expect_inside(base, *joined, name);
      fuzz::expect(!same_components(*joined, base), "a document path names its folder itself",
                   name);
    }
  }
  const bool one = is_one_file_name(name);
  fuzz::expect(one == check_file_name(name).has_value(), "the two file name checks disagree");
  if (one) {
    const fs::path joined = bases[0] / name;
    fuzz::expect(joined.parent_path() == bases[0] && joined.filename() == name,
                 "a plain file name is more than one name", name);
  }
  return 0;
}
