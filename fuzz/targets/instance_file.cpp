// instance.json on both roads, and written back.

#include <cstdint>

#include "instances/record.hpp"
#include "support/records.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto read = parse_instance_json(text);
  if (auto value = json::parse_value(text)) {
    auto from_value = instance_from_value(*value);
    // A record without its creation time takes the clock's, read by read.
    if (read && from_value && !(value->is_object() && value->contains("createdAt")))
      from_value->created_at = read->created_at;
    FUZZ_CHECK_ROADS_AGREE(read, from_value, &instance_file_text);
  }
  if (!read) return 0;
  std::string written = instance_file_text(*read);
  auto again = parse_instance_json(written);
  if (!again)
    fuzz::fail("the written instance reads back", __FILE__, __LINE__,
               again.error().display() + "\n" + written);
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK_EQ(instance_file_text(*again), written);
  return 0;
}
