#pragma once
// Looks into the sealed account store from outside the program: the key as
// another Secret Service client finds it, and the file opened with plain
// OpenSSL calls instead of the program's own code.

#include <optional>
#include <string>

namespace quarn::testing {

// The password `secret-tool lookup service S username U` prints ("" when none).
std::string secret_tool_lookup(const std::string& service, const std::string& user);

// nonce (12) ‖ ciphertext ‖ tag (16) opened with ChaCha20-Poly1305 under the
// base64 key; nullopt when the key or the tag is wrong.
std::optional<std::string> open_sealed(const std::string& key_base64, const std::string& sealed);

}  // namespace quarn::testing
