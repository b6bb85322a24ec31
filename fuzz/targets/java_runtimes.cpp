// The game vendor's Java runtime documents: the runtime index (the entry of a
// component for a platform) and a runtime's file manifest, whose paths and
// link targets are laid out below the runtime's folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "java/runtime_records.hpp"
#include "support/path_checks.hpp"
#include "support/record_checks.hpp"
#include "support/scratch.hpp"
#include "util/paths.hpp"

namespace {

using namespace quarn;

void check_index(std::string_view text) {
  auto index = json::parse_value(text);
  if (!index) return;
  for (std::string_view platform : {"linux", "windows-x64", "gamecore"})
    for (std::string_view component : {"java-runtime-gamma", "jre-legacy", ""})
      if (auto entry = runtime_entry(*index, platform, component))
        fuzz::expect(index->is_object(), "an entry from an index that is no object");
}

void check_manifest(std::string_view text) {
  auto manifest = read_runtime_manifest(text);
  if (!manifest) return;
  const std::filesystem::path base = fuzz::scratch_dir() / "runtime";
  for (const auto& [path, file] : manifest->files) {
    auto full = document_path(base, path);
    if (!full) continue;
    fuzz::expect(fuzz::lies_within(*full, base), "a manifest path leaves the runtime", path);
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_index(text);
  check_manifest(text);
  return 0;
}
