// The update feed as the update server sends it: the document read strictly,
// the offer chosen for this platform against the running version, and what
// the page is sent of it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/record_checks.hpp"
#include "update/feed.hpp"
#include "update/semver.hpp"

namespace {

using namespace quarn;

void check_offer(std::string_view text, std::string_view current) {
  auto offer = offer_from_feed(text, current);
  if (!offer || !*offer) return;
  const UpdateOffer& o = **offer;
  fuzz::expect(parse_update_feed(text).has_value(), "an offer from a feed that does not read");
  auto offered = parse_semver(o.version);
  auto running = parse_semver(current);
  fuzz::expect(offered && running && compare_semver(*offered, *running) > 0,
               "an offer that is not newer than the running version", o.version);
  const std::string page = json::text_of(UpdateOfferView{7, o});
  auto sent = json::parse_value(page);
  if (!sent) fuzz::broken("the offer sent to the page is not JSON", page);
  fuzz::expect(sent->is_object() && sent->contains("handle") && sent->contains("rawJson"),
               "the offer sent to the page lacks its handle or feed", page);
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_update_feed(text);
  check_offer(text, "0.1.9");
  check_offer(text, "0.0.0-alpha");
  return 0;
}
