// content.json: the instance's content index, read and written back.

#include "content/content_index.hpp"

#include <cstdint>

#include "support/check.hpp"

// Only an accepted index is tested further: its written text must be accepted again and give an
// equal index.
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto read = parse_content_index(fuzz::as_text(data, size));
  if (!read) return 0;
  std::string written = content_index_text(*read);
  auto again = parse_content_index(written);
  if (!again)
    fuzz::fail("the written index reads back", __FILE__, __LINE__,
               again.error().display() + "\n" + written);
  FUZZ_CHECK(*again == *read);
  // Writing the reread index must reproduce the first text exactly, so repeated saves do not
  // drift.
  FUZZ_CHECK_EQ(content_index_text(*again), written);
  return 0;
}
