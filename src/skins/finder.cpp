/*
 * Finds a skin by one of two routes and returns it as a FoundSkin with the image inside as a data
 * URL. A player name leads to an id, the id to a profile, and the profile's textures property to
 * an image address. A link is checked, downloaded under a size cap and tested as a skin image.
 * Each step needs the one before it, so the first failure ends the search and decides the message.
 * Nothing is kept in this code between calls.
 */
#include "skins/finder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "net/url_encode.hpp"
#include "net/url_parse.hpp"
#include "skins/library.hpp"
#include "skins/link_name.hpp"
#include "skins/skin_png.hpp"
#include "skins/textures.hpp"
#include "state/core.hpp"
#include "util/base64.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

using json::Node;
using json::Road;

constexpr std::size_t kMaxPlayerName = 16;
constexpr std::uint64_t kMaxLinkBytes = 1'048'576;

struct Lookup {
  std::string id;
  std::string name;
};

struct Property {
  std::string name;
  std::string value;
};

struct SessionProfile {
  std::vector<Property> properties;
};

json::ReadResult<Property> read_node(const Node& n, Road road, std::type_identity<Property>) {
  return json::read_record<Property>(n, road, "struct Property", Property{},
                                     {
                                         json::field("name", &Property::name, true),
                                         json::field("value", &Property::value, true),
                                     });
}

// Text that isn't JSON and JSON of the wrong shape both end as a body decode error, so callers
// need not tell them apart.
template <class T>
Result<T> read_body(const HttpResponse& resp, std::string_view expecting,
                    const std::vector<json::Field<T>>& fields) {
  auto doc = json::parse_document(resp.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto record = json::read_record<T>(*doc, Road::Text, expecting, T{}, fields);
  if (!record) return fail(body_decode_error(record.error().text()));
  return std::move(*record);
}

// Only ASCII passes, so counting bytes is counting characters, and look_up_name can put the name
// into its URL path without escaping. The ranges are spelled out because the C library's letter
// tests depend on the locale.
bool is_player_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxPlayerName && std::ranges::all_of(name, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Expects a name that has passed is_player_name. The name in the answer, not the typed one, is
// what later messages and the result show.
Result<Lookup> look_up_name(const HttpClient& client, const Endpoints& endpoints,
                            std::string_view name) {
  auto resp = TRY(client.send(HttpRequest::get(
      endpoints.minecraft_services.url(fmt::format("/minecraft/profile/lookup/name/{}", name)))));
  switch (resp.status) {
    case 200:
      return read_body<Lookup>(resp, "struct Lookup",
                               {
                                   json::field("id", &Lookup::id, true),
                                   json::field("name", &Lookup::name, true),
                               });
    // Both statuses mean that the name is free; they are caught here so that no body is expected
    // of them.
    case 204:
    case 404:
      return fail(Error::msg(fmt::format("No Minecraft player is called {}.", name)));
    case 429:
      return fail(Error::msg("Too many lookups in a row. Wait a few seconds and try again."));
    default:
      return fail(Error::msg(
          fmt::format("Mojang's player lookup isn't answering right now ({}).", resp.status)));
  }
}

// A document from outside that names a key twice is unreadable, whichever
// copy a reader would have kept.
bool has_repeated_key(const Node& n) {
  // Keys are compared within one object only: {"a":{"b":1},"b":2} passes, while {"a":1,"a":1} does
  // not. The set holds views into the node's own keys, so it copies no text.
  if (n.type == Node::Type::Array) return std::ranges::any_of(n.items, has_repeated_key);
  if (n.type != Node::Type::Object) return false;
  std::set<std::string_view> seen;
  for (const auto& [key, value] : n.members)
    if (!seen.insert(key).second || has_repeated_key(value)) return true;
  return false;
}

// Takes null and gives null, so lookups can be nested without a check between them: a missing
// "textures" makes the search for "SKIN" come back null as well.
const Node* member(const Node* n, std::string_view key) {
  if (!n || n->type != Node::Type::Object) return nullptr;
  for (const auto& [k, v] : n->members)
    if (k == key) return &v;
  return nullptr;
}

// A value of another type counts as missing, so a number under "url" means no skin rather than an
// error.
const Node* string_member(const Node* n, std::string_view key) {
  const Node* m = member(n, key);
  return m && m->type == Node::Type::String ? m : nullptr;
}

struct SkinTexture {
  std::string url;
  std::string model;
};

// From the first "textures" property only; nothing when it is missing or
// unreadable or names no skin url.
std::optional<SkinTexture> skin_texture(const SessionProfile& profile) {
  auto textures = std::ranges::find(profile.properties, "textures", &Property::name);
  if (textures == profile.properties.end()) return std::nullopt;
  // The property's value is a second JSON document wrapped in base64, so it needs its own parse
  // and its own test for repeated keys.
  auto decoded = base64_decode(textures->value);
  if (!decoded) return std::nullopt;
  auto doc = json::parse_document(*decoded);
  if (!doc || has_repeated_key(*doc)) return std::nullopt;
  const Node* skin = member(member(&*doc, "textures"), "SKIN");
  const Node* url = string_member(skin, "url");
  if (!url) return std::nullopt;
  const Node* model = string_member(member(skin, "metadata"), "model");
  // Anything but exactly "slim" becomes "classic", also when the metadata or the model is missing.
  return SkinTexture{url->text, model && model->text == "slim" ? "slim" : "classic"};
}

Result<SessionProfile> session_profile(const HttpClient& client, const Endpoints& endpoints,
                                       const Lookup& lookup) {
  // The id comes from a server's answer, so it is encoded to stay a single path segment whatever
  // it holds.
  const std::string url =
      endpoints.session_server.url("/session/minecraft/profile/" + encode_path_segment(lookup.id));
  auto resp = TRY(client.send(HttpRequest::get(url)));
  // Other statuses go on to read_body, where the body itself decides whether the answer is usable.
  if (resp.status >= 400 && resp.status <= 599)
    return fail(Error::msg(fmt::format("Couldn't read {}'s profile: {}", lookup.name,
                                       status_error_text(resp.status, url))));
  return read_body<SessionProfile>(resp, "struct Profile",
                                   {json::field("properties", &SessionProfile::properties)});
}

Error not_a_png() {
  return Error::msg(
      "That link isn't a PNG image. On skin sites, copy the link of the Download button.");
}

Error too_big() {
  return Error::msg("That file is too big to be a Minecraft skin.");
}

// The address the link is fetched from: https as it is, plain http only to
// the texture host, and then over https.
Result<ParsedUrl> prepared_link(std::string_view typed, const Endpoint& texture_host) {
  const auto text = trim_unicode_ws(typed);
  auto url = parse_url(text);
  if (!url) {
    // The link did not parse, but its scheme may still be readable; a foreign one gets the message
    // about https, which says more than "not valid".
    auto scheme = url_scheme(text);
    if (scheme && *scheme != "http" && *scheme != "https")
      return fail(Error::msg("Only secure (https) links are supported."));
    return fail(Error::msg("That isn't a valid link."));
  }
  if (url->scheme == "https" && !url->host.empty()) return std::move(*url);
  // Only the configured host is lowered here; the parsed one is compared as it stands. An empty
  // host is refused first, so it can't match an empty setting.
  if (url->scheme == "http" && !url->host.empty() && url->host == ascii_lower(texture_host.host)) {
    url->scheme = "https";
    url->text.replace(0, std::string_view("http://").size(), "https://");
    return std::move(*url);
  }
  return fail(Error::msg("Only secure (https) links are supported."));
}

// The handlers hold references to `status` and `body`, so both must outlive the stream call.
Result<std::string> download_link(const HttpClient& client, const std::string& link) {
  long status = 0;
  BoundedBody body(link, kMaxLinkBytes);
  StreamHandlers h;
  h.on_head = [&](const HttpHead& head) {
    status = head.status;
    // An error status stops the transfer before `admit` is asked, so an error page's size can't
    // turn a 404 into the "too big" message.
    return !(status >= 400 && status <= 599) && body.admit(head);
  };
  h.on_chunk = [&](std::string_view chunk) { return body.append(chunk); };
  TRY(client.stream(HttpRequest::get(link).only_https_redirects(), h));
  if (status >= 400 && status <= 599)
    return fail(Error::msg(
        fmt::format("Couldn't download that link: {}", status_error_text(status, link))));
  if (body.error) return fail(too_big());
  return std::move(body.text);
}

}  // namespace

namespace {

// Built once, on first use, and shared by the JSON writer and the TypeScript description, so a
// field added here reaches both.
const std::vector<json::Field<FoundSkin>>& found_skin_fields() {
  static const std::vector<json::Field<FoundSkin>> fields{
      json::field("name", &FoundSkin::name),
      json::typed(json::field("source", &FoundSkin::source), json::ts_literals({"player", "link"})),
      json::field("dataUrl", &FoundSkin::data_url),
      json::typed(json::field("model", &FoundSkin::model), json::ts_literals_of(kSkinModels)),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const FoundSkin& v) {
  json::write_record(w, v, found_skin_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<FoundSkin>) {
  return json::ts_record(ts, "FoundSkin", found_skin_fields());
}

Result<FoundSkin> find_player_skin(const Core& core, std::string_view typed_name) {
  const auto name = trim_unicode_ws(typed_name);
  if (!is_player_name(name))
    return fail(Error::msg("Player names are 1 to 16 letters, numbers or underscores."));
  auto lookup = TRY(look_up_name(*core.client, core.endpoints, name));
  auto profile = TRY(session_profile(*core.client, core.endpoints, lookup));
  auto texture = skin_texture(profile);
  // Also reached when the textures property can't be read, since skin_texture gives nothing in
  // both cases.
  if (!texture)
    return fail(Error::msg(fmt::format("{} uses one of Minecraft's default skins.", lookup.name)));
  auto data_url = texture_data_url(core, texture->url);
  // The cause of the failure is dropped here: whatever went wrong with the image, the player sees
  // this one message.
  if (!data_url) return fail(Error::msg("Couldn't download that skin. Try again in a moment."));
  return FoundSkin{std::move(lookup.name), "player", std::move(*data_url),
                   std::move(texture->model)};
}

Result<FoundSkin> fetch_skin_link(const HttpClient& client, const Endpoint& texture_host,
                                  std::string_view typed_link) {
  auto link = TRY(prepared_link(typed_link, texture_host));
  auto bytes = TRY(download_link(client, link.text));
  // Comes before check_skin_png so that a web page behind the link gets the hint about the
  // Download button instead of a complaint about size.
  if (!png_size(bytes)) return fail(not_a_png());
  TRY(check_skin_png(bytes));
  // A bare image comes with no model, so "classic" is assumed.
  return FoundSkin{skin_name_from_link_path(link.path), "link", png_data_url(bytes), "classic"};
}

}  // namespace quarn
