// The DNS answer to a server's SRV lookup, as it came off the wire, and the
// record the ping then connects to.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/srv_lookup.hpp"
#include "servers/srv.hpp"
#include "support/record_checks.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  const auto records = srv_records_from_answer(data, size);
  const auto best = preferred_srv(records);
  fuzz::expect(best.has_value() == !records.empty(), "a record was lost or made up");
  if (!best) return 0;
  fuzz::expect(!best->target.ends_with('.'), "the target keeps a trailing dot", best->target);
  for (const SrvRecord& r : records)
    fuzz::expect(best->priority <= r.priority, "a record of lower priority was passed over");
  const auto first = std::find_if(records.begin(), records.end(),
                                  [&](const SrvRecord& r) { return r.priority == best->priority; });
  fuzz::expect(first->port == best->port && first->weight == best->weight,
               "not the first record among equals");
  return 0;
}
