#pragma once
// Numbers appended to a byte string in a format's own byte order, for the
// fixtures that write DNS messages (big-endian), ZIP archives and GIF
// pictures (little-endian) and PNG pictures (big-endian). One copy for all:
// the test support compiles in batches, where two files' helpers of one
// name would clash.

#include <cstdint>
#include <string>

namespace quarn::testing {

inline void put_le16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put_le32(std::string& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

inline void put_be16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

inline void put_be32(std::string& out, std::uint32_t v) {
  put_be16(out, v >> 16);
  put_be16(out, v & 0xFFFF);
}

}  // namespace quarn::testing
