#pragma once
// The update feed: one JSON document naming the newest version, its release
// notes and date, and per platform the program's address and signature.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

// The one platform this build takes updates for.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct UpdateDownload {
  std::string url;
  std::string signature;  // the base64 of a minisign signature file
};

struct UpdateFeed {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, UpdateDownload> platforms;
};

// What a check offers the page, and what an install needs of it.
struct UpdateOffer {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  json::Value raw;  // the whole feed document
  UpdateDownload download;
};

// The document, read strictly: nothing but white space after it, `version`
// and `platforms` present, every member of its type. Json errors.
Result<UpdateFeed> parse_update_feed(std::string_view text);

// The offer in `text` for this platform, or none when its version is not
// newer than `current_version` or it has nothing for the platform. A version
// that is no semantic version is a Json error.
Result<std::optional<UpdateOffer>> offer_from_feed(std::string_view text,
                                                   std::string_view current_version,
                                                   std::string_view platform = kUpdatePlatform);

// What the page holds of an offer: {handle, currentVersion, version, date,
// body, rawJson}, no address or signature, which stay on the native side
// behind the handle.
struct UpdateOfferView {
  std::uint64_t handle = 0;
  UpdateOffer offer;
};
void write_node(json::Writer& w, const UpdateOfferView& v);
std::string ts_node(json::TsSink& ts, std::type_identity<UpdateOfferView>);

}  // namespace quarn
