// The version manifest on both roads.

#include <cstdint>

#include "minecraft/manifest/manifest.hpp"
#include "support/records.hpp"

// Reads the manifest from its text and from a parsed value and requires both to agree; nothing is
// written back here.
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = read_version_manifest(text);
  if (auto value = json::parse_value(text)) {
    auto from_value = version_manifest_from_value(*value);
    FUZZ_CHECK_ROADS_AGREE(read, from_value, {});
  }
  return 0;
}
