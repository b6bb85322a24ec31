/*
 * Fetches a stored secret by running secret-tool, and decrypts a sealed string with OpenSSL's EVP
 * calls. The two share no state; the first one's output can serve as the other's key.
 */
#include "support/sealed_store_probe.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

#include "util/base64.hpp"

namespace quarn::testing {

std::string secret_tool_lookup(const std::string& service, const std::string& user) {
  const std::string cmd =
      "secret-tool lookup service '" + service + "' username '" + user + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 256> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
  }
  // Error output is discarded, so a failed lookup shows only as an empty string.
  return out;
}

std::optional<std::string> open_sealed(const std::string& key_base64, const std::string& sealed) {
  auto key = base64_decode(key_base64);
  if (!key || key->size() != 32 || sealed.size() < 28) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  // 28 is the 12-byte nonce plus the 16-byte tag. From 40 bytes, n is 12: ciphertext at 12 to 23,
  // tag from 24. Exactly 28 bytes hold an empty text.
  const int n = static_cast<int>(sealed.size() - 28);
  std::string plain(static_cast<std::size_t>(n), '\0');
  std::string tag = sealed.substr(12 + static_cast<std::size_t>(n));
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The tag is checked only in the final step, so plain must not be used before good is known.
  const bool good =
      EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr,
                         reinterpret_cast<const unsigned char*>(key->data()), bytes) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + 12, n) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!good) return std::nullopt;
  return plain;
}

}  // namespace quarn::testing
