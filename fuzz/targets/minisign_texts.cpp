// The minisign texts the update path reads from outside: a public-key file
// (and the build's base64 form of one), and the signature file the feed
// carries, checked against a key of this target over a file of its own. The
// first byte picks which; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/record_checks.hpp"
#include "support/scratch.hpp"
#include "update/minisign.hpp"

namespace {

using namespace quarn;

// A key made for this target alone (minisign -G), and the file the seeds
// sign; a signature that verifies must come from the seeds.
constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key AD16F9EFE4940818\n"
    "RWQYCJTk7/kWraRHtLp5f19AXtnZkG8NtOnJeqHM3Wa8mOpQXmF8TD1O\n";
constexpr std::string_view kSigned = "quarn update bytes\n";

void check_signature(std::string_view signature_file) {
  static const MinisignKey key = *parse_minisign_key(kKeyFile);
  static const auto file = fuzz::scratch_file("signed", kSigned);
  auto verifier = MinisignVerifier::begin(key, signature_file);
  if (!verifier) return;
  // In two pieces, as the download hands them over.
  verifier->update(kSigned.substr(0, 5));
  verifier->update(kSigned.substr(5));
  (void)verifier->finish(file);
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      if (auto key = parse_minisign_key(text)) {
        // A key that reads has its id and its 32 bytes; nothing else is kept.
        fuzz::expect(key->key_id.size() == 8 && key->public_key.size() == 32, "a short key");
      }
      break;
    case 1:
      (void)parse_minisign_key_base64(text);
      break;
    default:
      check_signature(text);
      break;
  }
  return 0;
}
