/*
 * Makes a signed proof of a player's identity from the key pair the Minecraft services hand out.
 * build_proof fetches the certificates, turns both PEM texts into DER, loads the private key and
 * signs the text from proof_text. The fields it returns repeat the uuid and time that were signed,
 * so the two must stay equal. Buffers that hold the private key are put under WipeOnExit guards as
 * soon as they exist, which covers the early returns as well.
 */
#include "cosmetics/identity_proof.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "net/services.hpp"
#include "net/status_text.hpp"
#include "util/base64.hpp"
#include "util/clock.hpp"
#include "util/rfc3339.hpp"

namespace quarn {

using json::Node;
using json::Road;

namespace {

// A text where a record belongs may be a key: the error names its type only.
std::optional<json::ReadError> text_instead_of(const Node& n, std::string_view record, Road road) {
  if (n.type != Node::Type::String) return std::nullopt;
  return json::ReadError{fmt::format("invalid type: string, expected {}", record), n.end, road};
}

}  // namespace

// The check for a string comes ahead of read_record so that a key sent in place of the object
// isn't quoted in an error text.
json::ReadResult<KeyPair> read_node(const Node& n, Road road, std::type_identity<KeyPair>) {
  if (auto e = text_instead_of(n, "struct KeyPair", road)) return std::unexpected(std::move(*e));
  return json::read_record<KeyPair>(n, road, "struct KeyPair", KeyPair{},
                                    {
                                        json::field("privateKey", &KeyPair::private_key, true),
                                        json::field("publicKey", &KeyPair::public_key, true),
                                    });
}

namespace {

// Key material leaves no copy behind in freed memory, the bytes past a
// string's end included.
void wipe(std::string& s) {
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to
  // be freed. It has to run before clear(), while the whole buffer still belongs to the string.
  OPENSSL_cleanse(s.data(), s.capacity());
  s.clear();
}

// Goes down through arrays and objects, so a key is overwritten at whatever depth it was parsed.
void wipe(Node& n) {
  wipe(n.text);
  for (auto& item : n.items) wipe(item);
  for (auto& [key, value] : n.members) wipe(value);
}

// The public key and its signature are left alone, since both are sent out in the proof anyway.
void wipe(Certificates& c) {
  wipe(c.key_pair.private_key);
}

// Holds a reference, so declare the guard after the object it covers: locals are destroyed in
// reverse order, and the wipe then runs while the object is alive. The wipe overloads must stay
// above this template, because argument-dependent lookup wouldn't find them here for std::string.
template <class T>
struct WipeOnExit {
  T& held;
  ~WipeOnExit() { wipe(held); }
};

Error unreadable_key() {
  return Error::msg("Mojang sent an unreadable key.");
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct Pkcs8Free {
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Only a PrivateKeyInfo holding an rsaEncryption key: a bare PKCS#1 key or
// an EC key would pass a reader that guesses the form.
Pkey read_rsa_pkcs8(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
  // The d2i call moves `p` past what it parsed, so any bytes left after the structure make the key
  // unreadable.
  if (!info || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return {};
  Pkey key(EVP_PKCS82PKEY(info.get()));
  if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return {};
  return key;
}

// RSASSA-PKCS1-v1_5 with SHA-256, OpenSSL's default padding for RSA.
std::optional<std::string> sign_sha256(EVP_PKEY* key, std::string_view text) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
    return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = 0;
  // With a null buffer this call just reports the largest size a signature can have. The second
  // call writes the signature and sets `size` to the real length, which the resize below applies.
  if (EVP_DigestSign(ctx.get(), nullptr, &size, data, text.size()) != 1) return std::nullopt;
  std::string signature(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                     text.size()) != 1)
    return std::nullopt;
  signature.resize(size);
  return signature;
}

std::string without_dashes(std::string_view uuid) {
  std::string out;
  for (char c : uuid)
    if (c != '-') out.push_back(c);
  return out;
}

}  // namespace

Result<Certificates> parse_certificates(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  // The parsed tree has its own copy of the private key, apart from the reply body, and needs its
  // own wipe on each return from here.
  WipeOnExit<Node> wipe_doc{*doc};
  if (auto e = text_instead_of(*doc, "struct Certificates", Road::Text))
    return fail(body_decode_error(e->text()));
  auto certs = json::read_record<Certificates>(
      *doc, Road::Text, "struct Certificates", Certificates{},
      {
          json::field("keyPair", &Certificates::key_pair, true),
          json::field("publicKeySignatureV2", &Certificates::public_key_signature_v2, true),
          json::field("expiresAt", &Certificates::expires_at, true),
      });
  if (!certs) return fail(body_decode_error(certs.error().text()));
  return std::move(*certs);
}

std::optional<std::string> pem_to_der(std::string_view pem) {
  std::string joined;
  WipeOnExit<std::string> wipe_joined{joined};
  // The joined text can't outgrow `pem`, so reserving its size up front avoids a reallocation that
  // would leave part of a key in freed memory, out of the guard's reach.
  joined.reserve(pem.size());
  std::size_t at = 0;
  // Takes one line per turn: "-----X\nAB\r\nCD\n-----Y" joins to "ABCD". When the text ends in a
  // line feed, `at` equals the size and the last turn sees an empty line, hence <= in the
  // condition.
  while (at <= pem.size()) {
    auto end = pem.find('\n', at);
    bool last = end == std::string_view::npos;
    auto line = pem.substr(at, last ? std::string_view::npos : end - at);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("-----")) joined += line;
    if (last) break;
    at = end + 1;
  }
  return base64_decode(joined);
}

// For uuid "abcd", ts 5 and purpose "cape:remove" the result is "quarn|abcd|5|cape:remove". The
// uuid must come without dashes already; nothing is stripped here.
std::string proof_text(std::string_view dashless_uuid, std::int64_t ts, std::string_view purpose) {
  return fmt::format("quarn|{}|{}|{}", dashless_uuid, ts, purpose);
}

Result<json::Value> build_proof(const Services& services, const std::string& uuid,
                                const std::string& access_token, const std::string& purpose) {
  auto reply = TRY(services.client->send(
      HttpRequest::post(services.endpoints.minecraft_services.url("/player/certificates"))
          .bearer(access_token)));
  // Placed before the status check so the body is wiped on the refusal path too.
  WipeOnExit<std::string> wipe_reply{reply.body};
  if (!reply.success())
    return fail(Error::msg(
        fmt::format("Mojang didn't hand out this account's key ({}). Try signing in again.",
                    status_text(reply.status))));
  auto certs = TRY(parse_certificates(reply));
  WipeOnExit<Certificates> wipe_certs{certs};

  auto private_der = pem_to_der(certs.key_pair.private_key);
  if (!private_der) return fail(unreadable_key());
  WipeOnExit<std::string> wipe_der{*private_der};
  auto public_der = pem_to_der(certs.key_pair.public_key);
  if (!public_der) return fail(unreadable_key());
  auto expires_at = rfc3339_to_unix_ms(certs.expires_at);
  if (!expires_at) return fail(unreadable_key());
  Pkey key = read_rsa_pkcs8(*private_der);
  if (!key) return fail(unreadable_key());

  std::string dashless = without_dashes(uuid);
  // Read once and used for both the signed text and the "ts" field; a second clock reading could
  // differ and the signature would no longer match the fields.
  const std::int64_t ts = unix_time_ms();
  auto signature = sign_sha256(key.get(), proof_text(dashless, ts, purpose));
  if (!signature) return fail(unreadable_key());

  json::Value proof = json::Value::object();
  proof["expiresAt"] = *expires_at;
  proof["keySignature"] = certs.public_key_signature_v2;
  // The DER bytes are encoded afresh, so the key goes out as plain base64 without PEM marker lines
  // or line breaks.
  proof["publicKey"] = base64_encode(*public_der);
  proof["signature"] = base64_encode(*signature);
  proof["ts"] = ts;
  proof["uuid"] = dashless;
  return proof;
}

}  // namespace quarn
