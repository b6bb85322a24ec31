// settings.json on both roads, written back, and the range rules.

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
  std::string written = settings_file_text(*read);
  auto again = parse_settings(written);
  if (!again) fuzz::fail("the written settings read back", __FILE__, __LINE__, written);
  FUZZ_CHECK(*again == *read);
  // The range rules settle at once.
  Settings sane = sanitize_settings_for(*read, 16384);
  FUZZ_CHECK(sanitize_settings_for(sane, 16384) == sane);
  auto sane_again = parse_settings(settings_file_text(sane));
  FUZZ_CHECK(sane_again.has_value() && *sane_again == sane);
  return 0;
}
