/*
 * Asks Modrinth which versions a set of files belongs to, or which newer versions suit an
 * instance, by the files' SHA-1 digests. Both calls build a JSON body, POST it, turn a bad status
 * into a message of their own and leave the answer to one shared reader. Unlike the client's GETs,
 * they give 429 and 404 no special wording.
 */
#include "modrinth/version_files.hpp"

#include <fmt/format.h>

#include "modrinth/modrinth_body.hpp"
#include "net/http_client.hpp"
#include "net/services.hpp"
#include "net/status_text.hpp"

namespace quarn {

namespace {

// The bodies of the version-file lookups, in Modrinth's key order.
struct LookupRequest {
  // Must stay the first member: lookup_body initialises by position with the digests alone and
  // leaves `algorithm` at its default.
  std::vector<std::string> hashes;
  std::string algorithm = "sha1";
};
// The member order matters twice over, as update_body fills this struct by position.
struct UpdateRequest {
  std::string algorithm = "sha1";
  std::vector<std::string> game_versions;
  std::vector<std::string> hashes;
  std::vector<std::string> loaders;
};

std::string lookup_body(const std::vector<std::string>& sha1s) {
  static const std::vector<json::Field<LookupRequest>> fields{
      json::field("hashes", &LookupRequest::hashes),
      json::field("algorithm", &LookupRequest::algorithm),
  };
  json::Writer w;
  json::write_record(w, LookupRequest{sha1s}, fields);
  return w.take();
}

std::string update_body(const std::vector<std::string>& sha1s, const std::string& game_version,
                        const std::vector<std::string>& loaders) {
  static const std::vector<json::Field<UpdateRequest>> fields{
      json::field("algorithm", &UpdateRequest::algorithm),
      json::field("game_versions", &UpdateRequest::game_versions),
      json::field("hashes", &UpdateRequest::hashes),
      json::field("loaders", &UpdateRequest::loaders),
  };
  json::Writer w;
  // The single game version is wrapped in a list of one, since the key takes an array.
  json::write_record(w, UpdateRequest{"sha1", {game_version}, sha1s, loaders}, fields);
  return w.take();
}

}  // namespace

// read_as would keep the last of a repeated digest; two answers for one
// file are a broken body, not a choice to make here.
Result<std::map<std::string, MrVersion>> read_versions_by_hash(std::string_view body) {
  auto doc = json::parse_document(body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  // Checked before the members are walked, so that a body of another type is an error and not
  // taken for an answer that knows none of the digests.
  if (doc->type != json::Node::Type::Object)
    return fail(body_decode_error(json::invalid_type(*doc, "a map", json::Road::Text).text()));
  std::map<std::string, MrVersion> out;
  // Counted by index because the position of a key is looked up under the same index in
  // `key_ends`.
  for (std::size_t m = 0; m < doc->members.size(); ++m) {
    const auto& [digest, node] = doc->members[m];
    auto version = json::read_as<MrVersion>(node, json::Road::Text);
    if (!version) return fail(body_decode_error(version.error().text()));
    // emplace leaves an existing entry alone and reports false, so with the digests "a", "b", "a"
    // the third member ends the read with an error.
    if (!out.emplace(digest, std::move(*version)).second) {
      // Falls back to a default position when no key end was recorded for this member.
      json::Position at = m < doc->key_ends.size() ? doc->key_ends[m] : json::Position{};
      return fail(body_decode_error(
          json::ReadError{fmt::format("duplicate key `{}`", digest), at, json::Road::Text}.text()));
    }
  }
  return out;
}

Result<std::map<std::string, MrVersion>> lookup_versions_by_hash(
    const Services& services, const std::vector<std::string>& sha1s) {
  auto request = HttpRequest::post(services.endpoints.modrinth_api.url("/version_files"));
  request.json_text(lookup_body(sha1s));
  auto response = TRY(services.client->send(request));
  // The status is judged before the body is read; otherwise an error page would be reported as a
  // decoding failure.
  if (!response.success())
    return fail(
        Error::msg(fmt::format("Modrinth lookup failed ({}).", status_text(response.status))));
  return read_versions_by_hash(response.body);
}

Result<std::map<std::string, MrVersion>> latest_versions_by_hash(
    const Services& services, const std::vector<std::string>& sha1s,
    const std::string& game_version, const std::vector<std::string>& loaders) {
  auto request = HttpRequest::post(services.endpoints.modrinth_api.url("/version_files/update"));
  // An empty `loaders` is sent as an empty array, not left out.
  request.json_text(update_body(sha1s, game_version, loaders));
  auto response = TRY(services.client->send(request));
  if (!response.success())
    return fail(Error::msg(
        fmt::format("Modrinth update check failed ({}).", status_text(response.status))));
  return read_versions_by_hash(response.body);
}

}  // namespace quarn
