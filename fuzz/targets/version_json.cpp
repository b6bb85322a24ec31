// A version document (the game's and every loader's): read straight from
// the text, from a parsed value, and written back.

#include "minecraft/install/version_json.hpp"

#include <cstdint>

#include "support/records.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = read_version_json(text);
  if (auto value = json::parse_value(text)) {
    auto from_value = version_json_from_value(*value);
    FUZZ_CHECK_ROADS_AGREE(read, from_value, &version_json_text);
  }
  if (!read) return 0;
  // What the writer writes reads back as the same document.
  std::string written = version_json_text(*read);
  auto again = read_version_json(written);
  if (!again)
    fuzz::fail("the written document reads back", __FILE__, __LINE__,
               again.error().display() + "\n" + written);
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK_EQ(version_json_text(*again), written);
  return 0;
}
