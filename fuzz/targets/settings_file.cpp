// settings.json on both roads, and what the program stores of it: every
// record it reads passes the range rules before it is kept or written, so
// the sanitised record is the one that must write and read back.

#include <cstdint>

#include "state/settings.hpp"
#include "support/records.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = parse_settings(text);
  if (auto value = json::parse_value(text)) {
    auto from_value = settings_from_value(*value);
    FUZZ_CHECK_ROADS_AGREE(read, from_value, &settings_file_text);
  }
  if (!read) return 0;
  Settings sane = sanitize_settings_for(*read, 16384);
  // The range rules settle at once.
  FUZZ_CHECK(sanitize_settings_for(sane, 16384) == sane);
  std::string written = settings_file_text(sane);
  auto again = parse_settings(written);
  if (!again)
    fuzz::fail("the written settings read back", __FILE__, __LINE__,
               again.error().display() + "\n" + written);
  FUZZ_CHECK(*again == sane);
  return 0;
}
