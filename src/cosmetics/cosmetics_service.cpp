/*
 * Fetches presets, counts and a player's cape, and sends signed cape changes and deletions.
 * Reading the status sends its requests as one batch and is lenient except for the presets, whose
 * errors reach the caller. A change first becomes a body plus a purpose string, then send_signed
 * adds a proof made for that purpose and sends it, so a failed proof means the change isn't sent.
 * Deletion takes the same signed path and empties the session slot once the service has agreed.
 */
#include "cosmetics/cosmetics_service.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include "cosmetics/cape_server_error.hpp"
#include "cosmetics/identity_proof.hpp"
#include "cosmetics/session_token.hpp"
#include "net/http_client.hpp"
#include "net/send_together.hpp"
#include "net/services.hpp"
#include "net/url_encode.hpp"
#include "util/hash.hpp"

namespace quarn {

using json::Node;
using json::Road;

namespace {

// Works on its own copy of the argument, so the caller's text keeps its dashes: "12-ab" gives
// "12ab".
std::string dashless(std::string uuid) {
  std::erase(uuid, '-');
  return uuid;
}

// A key given twice makes an answer unreadable.
bool has_repeated_key(const Node& n) {
  // The views point into the keys of `n`, which outlives the set. Just this object's own keys are
  // compared, not those of nested objects.
  std::set<std::string_view> seen;
  for (const auto& [key, value] : n.members)
    if (!seen.insert(key).second) return true;
  return false;
}

// The object a successful answer holds, or none.
std::optional<Node> answer_object(const Result<HttpResponse>& r) {
  // A failed request, a status that isn't a success, bad JSON, a non-object and a repeated key all
  // end the same way, so callers can't tell them apart and treat the part as absent.
  if (!r || !r->success()) return std::nullopt;
  auto doc = json::parse_document(r->body);
  if (!doc || doc->type != Node::Type::Object || has_repeated_key(*doc)) return std::nullopt;
  return std::move(*doc);
}

// The pointer leads into `object` and is valid only as long as that node lives unchanged.
const Node* member(const Node& object, std::string_view key) {
  for (const auto& [k, v] : object.members)
    if (k == key) return &v;
  return nullptr;
}

// "cape" missing, null or unreadable are all no cape.
std::optional<QuarnCape> cape_member(const Node& object) {
  const Node* cape = member(object, "cape");
  if (!cape || cape->type == Node::Type::Null) return std::nullopt;
  auto read = json::read_as<QuarnCape>(*cape, Road::Text);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// Only a whole number written without fraction or exponent counts.
std::optional<std::uint64_t> count_member(const Node& object, std::string_view key) {
  const Node* n = member(object, key);
  if (!n || n->type != Node::Type::UInt) return std::nullopt;
  return n->uint_value;
}

// Wraps the list so that read_record can check the answer's outer object and name it in its
// errors.
struct PresetsAnswer {
  std::vector<Preset> presets;
};

// The strict counterpart of answer_object: each kind of failure keeps its own error, because the
// status can't be shown without presets.
Result<std::vector<Preset>> read_presets(const Result<HttpResponse>& r) {
  if (!r) return fail(r.error());
  if (!r->success()) return fail(cape_server_error(*r));
  auto doc = json::parse_document(r->body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  if (doc->type != Node::Type::Object)
    return fail(json::to_error(json::invalid_type(*doc, "struct PresetsAnswer", Road::Text)));
  auto read =
      json::read_record<PresetsAnswer>(*doc, Road::Text, "struct PresetsAnswer", PresetsAnswer{},
                                       {json::field("presets", &PresetsAnswer::presets, true)});
  if (!read) return fail(json::to_error(read.error()));
  return std::move(read->presets);
}

// Keeps the body and the purpose together, since both must describe the same choice when the proof
// is signed.
struct CapeRequest {
  json::Value body;
  std::string purpose;
};

Result<CapeRequest> cape_request(const CosmeticsPlayer& player, const CapeChoice& choice) {
  // The limit counts base64 characters, four for every three bytes: 2,100,000 characters hold
  // 1,575,000 bytes of picture. A text of exactly the limit passes.
  if (choice.image && choice.image->size() > kCapeImageMaxChars)
    return fail(Error::msg("That cape is too big. Keep it under 1.5 MB."));
  // json::Value keeps its members in byte order of their keys, the order the
  // service's bodies are written in.
  json::Value body = json::Value::object();
  body["name"] = player.name;
  if (choice.preset) {
    body["preset"] = *choice.preset;
    return CapeRequest{std::move(body), "cape:preset:" + *choice.preset};
  }
  if (choice.image) {
    // The purpose carries a hash of the base64 text as sent, not of the decoded picture, so the
    // signature covers this exact string. Missing frames go out as null, while a missing delay
    // becomes 100.
    body["image"] = *choice.image;
    body["frames"] = choice.frames ? json::Value(*choice.frames) : json::Value(nullptr);
    body["delay"] = choice.delay.value_or(kDefaultCapeDelay);
    return CapeRequest{std::move(body), "cape:image:" + sha256_hex(*choice.image)};
  }
  body["remove"] = true;
  return CapeRequest{std::move(body), "cape:remove"};
}

// Signs `body` for `purpose` and sends it; a refusal is the service's error.
Result<HttpResponse> send_signed(const Services& services, const CosmeticsPlayer& player,
                                 HttpRequest req, json::Value body, const std::string& purpose) {
  // `body` is taken by value so the proof can be added here. TRY returns on a failed proof before
  // the send below is reached.
  body["proof"] = TRY(build_proof(services, player.uuid, player.access_token, purpose));
  auto resp = TRY(services.client->send(req.json(body)));
  if (!resp.success()) return fail(cape_server_error(resp));
  return resp;
}

}  // namespace

Result<CosmeticsStatus> fetch_cosmetics_status(const Services& services,
                                               const std::optional<std::string>& account_uuid) {
  const auto& api = services.endpoints.cosmetics;
  // The order fixes the indexes used below: answers[0] is the presets, answers[1] the stats, and
  // answers[2] exists only when an account was given. A new request has to go in without shifting
  // these.
  std::vector<HttpRequest> requests{HttpRequest::get(api.url("/v1/presets")),
                                    HttpRequest::get(api.url("/v1/stats"))};
  if (account_uuid)
    requests.push_back(
        HttpRequest::get(api.url("/v1/players/" + encode_path_segment(dashless(*account_uuid)))));
  auto answers = send_together(*services.client, requests);

  CosmeticsStatus status;
  status.presets = TRY(read_presets(answers[0]));
  if (auto stats = answer_object(answers[1])) {
    status.online = count_member(*stats, "online");
    status.players = count_member(*stats, "players");
  }
  if (account_uuid)
    if (auto player = answer_object(answers[2])) status.cape = cape_member(*player);
  return status;
}

Result<std::optional<QuarnCape>> change_quarn_cape(const Services& services,
                                                   const CosmeticsPlayer& player,
                                                   const CapeChoice& choice) {
  auto request = TRY(cape_request(player, choice));
  // Moving request.body leaves request.purpose intact, so both can be passed in one call.
  auto resp = TRY(send_signed(services, player,
                              HttpRequest::put(services.endpoints.cosmetics.url("/v1/me/cape")),
                              std::move(request.body), request.purpose));
  auto doc = json::parse_document(resp.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  // The service has already accepted the change at this point, so an answer of an unexpected shape
  // is a success without a cape, not an error. A body that isn't JSON still fails above.
  if (doc->type != Node::Type::Object || has_repeated_key(*doc)) return std::optional<QuarnCape>{};
  return cape_member(*doc);
}

Status delete_quarn_player(const Services& services, CosmeticsSessionSlot& session,
                           const CosmeticsPlayer& player) {
  json::Value body = json::Value::object();
  body["name"] = player.name;
  TRY(send_signed(services, player, HttpRequest::del(services.endpoints.cosmetics.url("/v1/me")),
                  std::move(body), "delete"));
  // Reached only after a successful answer, as TRY returns earlier otherwise; a failed deletion
  // leaves the held token in place.
  session.entry.replace(std::nullopt);
  return ok();
}

}  // namespace quarn
