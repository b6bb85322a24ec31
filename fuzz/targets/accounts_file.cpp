// accounts.json: the signed-in accounts, read and written back.

#include <cstdint>

#include "auth/accounts.hpp"
#include "support/check.hpp"
#include "util/json.hpp"

// Refused input ends the run quietly; once accounts are accepted, every later mismatch aborts.
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto read = parse_accounts(fuzz::as_text(data, size));
  if (!read) return 0;
  std::string written = accounts_text(*read);
  auto again = parse_accounts(written);
  if (!again)
    fuzz::fail("the written accounts read back", __FILE__, __LINE__,
               again.error().display() + "\n" + written);
  FUZZ_CHECK(*again == *read);
  // Comparing the texts as well shows that a second write changes nothing, even where equality of
  // the records might not tell.
  FUZZ_CHECK_EQ(accounts_text(*again), written);
  // Each account must also give valid JSON when written on its own.
  for (const auto& account : *read)
    FUZZ_CHECK(json::parse_value(json::text_of(account)).has_value());
  return 0;
}
