#pragma once
// minisign signatures, as the update feed carries them. A public key is the
// two-line file minisign writes: an untrusted comment and the base64 of
// "Ed", the 8-byte key id and the 32-byte Ed25519 key. A signature file has
// an untrusted comment, the base64 of the algorithm ("ED": Ed25519 over the
// file's BLAKE2b-512 digest; "Ed": over the file itself), the key id and the
// 64-byte signature, a trusted comment, and the base64 of a global signature
// over that signature followed by the trusted comment's text.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// The text of a public-key file as minisign writes it.
Result<MinisignKey> parse_minisign_key(std::string_view file_text);
// The build's form of it: that text in base64.
Result<MinisignKey> parse_minisign_key_base64(std::string_view text);

// Msg "The update's signature doesn't match Quarn's signing key."
Error signature_mismatch();

// Checks one file against one signature while the file arrives: the digest
// grows with each piece, so a prehashed signature needs no second read.
class MinisignVerifier {
 public:
  // `signature_file` is the signature file's text. Fails with
  // signature_mismatch when it is malformed or names another key.
  static Result<MinisignVerifier> begin(const MinisignKey& key, std::string_view signature_file);
  MinisignVerifier(MinisignVerifier&&) noexcept;
  MinisignVerifier& operator=(MinisignVerifier&&) noexcept;
  ~MinisignVerifier();

  void update(std::string_view piece);
  // The verdict, once every piece went through update(). A legacy signature
  // is checked over `file`, read mapped. signature_mismatch when the file or
  // the trusted comment was changed.
  Status finish(const std::filesystem::path& file);

 private:
  struct State;
  explicit MinisignVerifier(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quarn
