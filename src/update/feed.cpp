/*
 * Parses the update feed and decides whether it holds an offer for the running program.
 * offer_from_feed reads the typed feed through parse_update_feed, compares versions, picks the
 * platform's download and keeps the whole document beside it. The view functions at the end
 * describe such an offer, together with its handle, to the page.
 */
#include "update/feed.hpp"

#include <fmt/format.h>

#include "update/semver.hpp"

namespace quarn {

using json::Node;
using json::Road;

// Reads one value of the feed's `platforms` map. The `true` marks a required member, so an entry
// lacking its url or signature is an error rather than an empty download.
json::ReadResult<UpdateDownload> read_node(const Node& n, Road road,
                                           std::type_identity<UpdateDownload>) {
  return json::read_record<UpdateDownload>(
      n, road, "struct UpdateDownload", UpdateDownload{},
      {json::field("url", &UpdateDownload::url, true),
       json::field("signature", &UpdateDownload::signature, true)});
}

Result<UpdateFeed> parse_update_feed(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto feed = json::read_record<UpdateFeed>(
      *doc, Road::Text, "struct UpdateFeed", UpdateFeed{},
      {json::field("version", &UpdateFeed::version, true), json::field("notes", &UpdateFeed::notes),
       json::field("pub_date", &UpdateFeed::pub_date),
       json::field("platforms", &UpdateFeed::platforms, true)});
  if (!feed) return fail(json::to_error(feed.error()));
  return std::move(*feed);
}

Result<std::optional<UpdateOffer>> offer_from_feed(std::string_view text,
                                                   std::string_view current_version,
                                                   std::string_view platform) {
  auto feed = TRY(parse_update_feed(text));
  auto offered = parse_semver(feed.version);
  if (!offered)
    return fail(Error::json(
        fmt::format("the update's version \"{}\" is not a semantic version", feed.version)));
  auto running = parse_semver(current_version);
  if (!running)
    return fail(Error::json(
        fmt::format("the running version \"{}\" is not a semantic version", current_version)));
  // Only a strictly newer version is offered: with 1.2.0 running, 1.2.0 and 1.1.9 give none and
  // 1.3.0 goes on. Both versions have been parsed by now, so a malformed one is an error even when
  // the platform has no entry.
  if (compare_semver(*offered, *running) != std::strong_ordering::greater)
    return std::optional<UpdateOffer>();
  auto entry = feed.platforms.find(std::string(platform));
  if (entry == feed.platforms.end()) return std::optional<UpdateOffer>();

  UpdateOffer offer;
  offer.current_version = std::string(current_version);
  offer.version = feed.version;
  offer.date = feed.pub_date;
  offer.body = feed.notes;
  // Parsed a second time as an untyped value, which keeps members that UpdateFeed has no field
  // for.
  offer.raw = TRY(json::parse_value(text));
  offer.download = entry->second;
  return std::optional<UpdateOffer>(std::move(offer));
}

namespace {

// embed rewraps the offer's fields as fields of the view, so they stand beside `handle` in one
// flat object instead of under an "offer" member.
const std::vector<json::Field<UpdateOfferView>>& offer_view_fields() {
  static const std::vector<json::Field<UpdateOfferView>> fields = [] {
    std::vector<json::Field<UpdateOffer>> offer{
        json::field("currentVersion", &UpdateOffer::current_version),
        json::field("version", &UpdateOffer::version),
        json::field("date", &UpdateOffer::date),
        json::field("body", &UpdateOffer::body),
        json::field("rawJson", &UpdateOffer::raw),
    };
    std::vector<json::Field<UpdateOfferView>> all{json::field("handle", &UpdateOfferView::handle)};
    for (auto& f : json::embed(&UpdateOfferView::offer, offer)) all.push_back(std::move(f));
    return all;
  }();
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const UpdateOfferView& v) {
  json::write_record(w, v, offer_view_fields());
}

// The page knows this type as UpdateOfferInfo, not by its C++ name. It shares its field table with
// write_node, so declaration and payload agree.
std::string ts_node(json::TsSink& ts, std::type_identity<UpdateOfferView>) {
  return json::ts_record(ts, "UpdateOfferInfo", offer_view_fields());
}

}  // namespace quarn
