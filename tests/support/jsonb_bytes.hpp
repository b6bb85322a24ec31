#pragma once
// SQLite's binary JSON (JSONB) written by hand, as SQLite 3.45 and later
// store JSON columns (the SQLite of Debian 12 can't make it): each element a
// header byte (type low, size high), a size of 1, 2, 4 or 8 bytes where the
// size passes 11, then the payload.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/byte_fields.hpp"

namespace quarn::testing {

// Element types.
namespace jsonb {
inline constexpr unsigned kNull = 0, kTrue = 1, kFalse = 2, kInt = 3, kInt5 = 4, kFloat = 5,
                          kFloat5 = 6, kText = 7, kTextJ = 8, kText5 = 9, kTextRaw = 10,
                          kArray = 11, kObject = 12;
}

// One element with the shortest header its size allows.
inline std::string jsonb_element(unsigned type, std::string_view payload = {}) {
  const std::uint64_t size = payload.size();
  std::string out;
  if (size <= 11) {
    out.push_back(static_cast<char>(size << 4 | type));
  } else {
    // The size follows big-endian in 1, 2 or 4 bytes.
    const unsigned code = size <= 0xFF ? 12 : size <= 0xFFFF ? 13 : 14;
    out.push_back(static_cast<char>(code << 4 | type));
    const auto v = static_cast<std::uint32_t>(size);
    if (code == 12)
      out.push_back(static_cast<char>(v));
    else if (code == 13)
      put_be16(out, v);
    else
      put_be32(out, v);
  }
  out += payload;
  return out;
}

inline std::string jsonb_text(std::string_view text) {
  return jsonb_element(jsonb::kText, text);
}
inline std::string jsonb_int(std::string_view digits) {
  return jsonb_element(jsonb::kInt, digits);
}
inline std::string jsonb_null() {
  return jsonb_element(jsonb::kNull);
}
inline std::string jsonb_bool(bool b) {
  return jsonb_element(b ? jsonb::kTrue : jsonb::kFalse);
}
// Elements already encoded, one after another.
inline std::string jsonb_array(std::initializer_list<std::string> items) {
  std::string payload;
  for (const auto& i : items) payload += i;
  return jsonb_element(jsonb::kArray, payload);
}
// Labels and values, alternating.
inline std::string jsonb_object(
    std::initializer_list<std::pair<std::string, std::string>> members) {
  std::string payload;
  for (const auto& [key, value] : members) payload += jsonb_text(key) + value;
  return jsonb_element(jsonb::kObject, payload);
}

// The bytes as an SQL blob literal (X'…').
inline std::string sql_blob(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out + "'";
}

}  // namespace quarn::testing
