#pragma once
// The identity proof the cosmetics service takes instead of any Microsoft or
// Minecraft token: a short text naming the player, the moment and the
// purpose, signed with the player's own key pair that the Minecraft services
// hand out. The key pair lives only during one call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Services;

struct KeyPair {
  std::string private_key;  // PEM, PKCS#8 PrivateKeyInfo of an RSA key
  std::string public_key;   // PEM
};

// The answer of the player certificates endpoint.
struct Certificates {
  KeyPair key_pair;
  std::string public_key_signature_v2;  // the vendor's signature, kept as received
  std::string expires_at;               // RFC 3339
};

json::ReadResult<KeyPair> read_node(const json::Node& n, json::Road road,
                                    std::type_identity<KeyPair>);

// The certificates read from a successful answer; a body that isn't one is
// the HTTP client's decode error.
Result<Certificates> parse_certificates(const HttpResponse& response);

// The bytes a PEM text armours: every line that begins with "-----" dropped,
// the rest joined (a CR before each LF dropped with it) and read as strict
// base64. Nothing for anything else, white space inside a line included.
std::optional<std::string> pem_to_der(std::string_view pem);

// "quarn|{uuid without dashes}|{ts}|{purpose}", the exact bytes signed.
std::string proof_text(std::string_view dashless_uuid, std::int64_t ts, std::string_view purpose);

// A signed proof for `purpose`, as the JSON object that goes under "proof" in
// a request body, members in byte order of their keys. One POST to the
// Minecraft services' "/player/certificates" with the access token; nothing
// is kept, logged or written. Errors:
// - the request can't be sent or gets no answer: Http;
// - a status outside 200 to 299: Msg "Mojang didn't hand out this account's
//   key ({status text}). Try signing in again.";
// - a body that isn't the certificates: Http (decode error);
// - a key that doesn't decode, a date that isn't RFC 3339, a private key that
//   isn't an RSA PKCS#8 one: Msg "Mojang sent an unreadable key.".
// Blocks on the request; call it from a worker thread.
Result<json::Value> build_proof(const Services& services, const std::string& uuid,
                                const std::string& access_token, const std::string& purpose);

}  // namespace quarn
