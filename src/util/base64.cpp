#include "util/base64.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace quarn {

std::string base64_encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  // Keys travel through here: no copy of what was decoded stays behind in
  // freed memory, a refused one included.
  auto refuse = [&out] {
    OPENSSL_cleanse(out.data(), out.capacity());
    return std::nullopt;
  };
  if (n < 0) return refuse();
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  out.resize(static_cast<std::size_t>(n) - padding);
  // EVP_DecodeBlock forgives white space and non-zero trailing bits; a text
  // that does not come back unchanged is not canonical.
  std::string again = base64_encode(out);
  const bool canonical = again == text;
  OPENSSL_cleanse(again.data(), again.size());
  if (!canonical) return refuse();
  return out;
}

}  // namespace quarn
