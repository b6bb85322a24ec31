/*
 * Gives the client id for sign-in requests: the player's own from the settings, or a built-in one
 * computed on each call from two 16-byte tables.
 */
#include "auth/client_id.hpp"

#include <array>
#include <cstdint>

#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

std::string default_msa_client_id() {
  static constexpr std::array<std::uint8_t, 16> masked{0x6b, 0xce, 0xe4, 0x8f, 0x1c, 0xc3,
                                                       0x56, 0xb3, 0x02, 0x5b, 0x85, 0x2d,
                                                       0x28, 0x2c, 0xd5, 0xbc};
  static constexpr std::array<std::uint8_t, 16> mask{0x23, 0x95, 0x6d, 0x12, 0x7f, 0x63,
                                                     0x1c, 0x4c, 0x8e, 0x1e, 0xa6, 0xd7,
                                                     0xfc, 0xe5, 0xab, 0xfb};
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < masked.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, so the 32 hex digits fall into groups of 8, 4, 4, 4
    // and 12: 36 characters, as reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    const std::uint8_t b = masked[i] ^ mask[i];
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

std::string msa_client_id(const Folders& folders) {
  const Settings s = clone_settings(folders);
  if (s.msa_client_id) {
    // Only a view into `s`, so the result is copied before `s` goes.
    std::string_view chosen = trim_unicode_ws(*s.msa_client_id);
    if (!chosen.empty()) return std::string(chosen);
  }
  return default_msa_client_id();
}

}  // namespace quarn
