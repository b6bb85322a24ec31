/*
 * Reads minisign key and signature files and verifies Ed25519 signatures with OpenSSL. begin()
 * parses the signature file, refuses one made by another key and leaves a State with the key, both
 * signatures and, for a prehashed signature, a running BLAKE2b-512 digest. update() adds pieces to
 * that digest, so they must come in file order; finish() closes the digest, which makes it a
 * one-time call, and checks two signatures: the one over the file and the one over the trusted
 * comment. Malformed text and a failed check give the same error, signature_mismatch.
 */
#include "update/minisign.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/mapped_file.hpp"
#include "util/base64.hpp"

namespace quarn {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines, without their ends; a last line without one is a line.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a line feed `end` is npos, and substr then takes all that is left. "a\nb\n" gives
    // two lines, since the text is empty after the last line feed, while "a\n\n" gives "a" and an
    // empty line.
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Demands the exact decoded size, because the callers cut fixed offsets out of the result and
// array_of copies N bytes without a check of its own.
std::optional<std::string> decoded(std::string_view text, std::size_t size) {
  auto bytes = base64_decode(text);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> array_of(std::string_view bytes) {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data(), N);
  return out;
}

Error bad_key() {
  return Error::msg("Quarn's update signing key isn't a minisign public key.");
}

bool ed25519_verify(const std::array<std::uint8_t, 32>& key,
                    const std::array<std::uint8_t, 64>& signature, std::string_view message) {
  // OpenSSL takes Ed25519 in one shot: no digest is named at the init, and the whole message goes
  // into a single call. That is why a signature over the file itself can't be checked piece by
  // piece.
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool good =
      ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
      EVP_DigestVerify(ctx, signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Both frees run on failure too; EVP_MD_CTX_free accepts the null left by a failed allocation.
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return good;
}

}  // namespace

Error signature_mismatch() {
  return Error::msg("The update's signature doesn't match Quarn's signing key.");
}

Result<MinisignKey> parse_minisign_key(std::string_view file_text) {
  auto lines = file_lines(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return fail(bad_key());
  // 42 bytes: 2 of algorithm, 8 of key id from offset 2 and 32 of key from offset 10.
  auto record = decoded(lines[1], 42);
  if (!record || record->substr(0, 2) != "Ed") return fail(bad_key());
  MinisignKey key;
  key.key_id = array_of<8>(std::string_view(*record).substr(2, 8));
  key.public_key = array_of<32>(std::string_view(*record).substr(10, 32));
  return key;
}

Result<MinisignKey> parse_minisign_key_base64(std::string_view text) {
  auto file = base64_decode(text);
  if (!file) return fail(bad_key());
  return parse_minisign_key(*file);
}

struct MinisignVerifier::State {
  MinisignKey key;
  bool prehashed = true;
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
  EVP_MD_CTX* digest = nullptr;

  // A signature over the file itself never sets `digest`, and freeing null does nothing.
  ~State() { EVP_MD_CTX_free(digest); }
};

// The moves and the destructor are defined here, after State, because unique_ptr needs the
// complete type to delete it.
MinisignVerifier::MinisignVerifier(std::unique_ptr<State> state) : state_(std::move(state)) {}
MinisignVerifier::MinisignVerifier(MinisignVerifier&&) noexcept = default;
MinisignVerifier& MinisignVerifier::operator=(MinisignVerifier&&) noexcept = default;
MinisignVerifier::~MinisignVerifier() = default;

Result<MinisignVerifier> MinisignVerifier::begin(const MinisignKey& key,
                                                 std::string_view signature_file) {
  auto lines = file_lines(signature_file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail(signature_mismatch());
  // 74 bytes: 2 of algorithm, 8 of key id and 64 of signature from offset 10.
  auto sig = decoded(lines[1], 74);
  auto global = decoded(lines[3], 64);
  if (!sig || !global) return fail(signature_mismatch());
  const std::string_view algorithm = std::string_view(*sig).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return fail(signature_mismatch());
  if (array_of<8>(std::string_view(*sig).substr(2, 8)) != key.key_id)
    return fail(signature_mismatch());

  auto state = std::make_unique<State>();
  state->key = key;
  state->prehashed = algorithm == "ED";
  state->signature = array_of<64>(std::string_view(*sig).substr(10, 64));
  state->trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  state->global_signature = array_of<64>(*global);
  // A non-null `digest` is also what tells update() to hash; for "Ed" it stays null and the pieces
  // are ignored.
  if (state->prehashed) {
    state->digest = EVP_MD_CTX_new();
    if (!state->digest || EVP_DigestInit_ex(state->digest, EVP_blake2b512(), nullptr) != 1)
      return fail(Error::msg("The update's signature can't be checked: BLAKE2b is missing."));
  }
  return MinisignVerifier(std::move(state));
}

void MinisignVerifier::update(std::string_view piece) {
  if (state_->digest) EVP_DigestUpdate(state_->digest, piece.data(), piece.size());
}

Status MinisignVerifier::finish(const std::filesystem::path& file) {
  State& s = *state_;
  bool good = false;
  if (s.prehashed) {
    unsigned char digest[64];
    unsigned int size = 0;
    // For "ED" the signed message is the 64 raw digest bytes, not the file.
    good = EVP_DigestFinal_ex(s.digest, digest, &size) == 1 && size == sizeof digest &&
           ed25519_verify(s.key.public_key, s.signature,
                          std::string_view(reinterpret_cast<const char*>(digest), size));
  } else {
    auto mapped = TRY(MappedFile::open(file));
    good = ed25519_verify(s.key.public_key, s.signature, mapped.bytes());
  }
  if (!good) return fail(signature_mismatch());
  // The signed text is the 64 raw signature bytes, then the comment without its "trusted comment:
  // " prefix. The file's own signature doesn't cover the comment, so without this second check a
  // changed comment would pass.
  std::string signed_comment(reinterpret_cast<const char*>(s.signature.data()), s.signature.size());
  signed_comment += s.trusted_comment;
  if (!ed25519_verify(s.key.public_key, s.global_signature, signed_comment))
    return fail(signature_mismatch());
  return ok();
}

}  // namespace quarn
