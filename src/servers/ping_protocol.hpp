#pragma once
// The bytes of the game's server list ping: VarInts, packets, the request a
// status ping sends, and a buffered reader for the answers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// The 32-bit value in 7-bit groups, least significant first; a negative
// value as its two's complement, which takes 5 bytes.
void append_varint(std::string& out, std::int32_t value);

// VarInt of (1 + body length), the id byte, the body.
std::string frame_packet(std::uint8_t id, std::string_view body);

// The handshake (protocol -1, the host as typed, the port connected to,
// next state status) followed by the status request, as one buffer.
std::string status_request(std::string_view host, std::uint16_t port);

// Ping packet 0x01 with the payload 42, the 10 bytes 09 01 00 .. 00 2A.
std::string ping_packet();

// Where a PacketReader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // At most `n` bytes, as soon as any are there; 0 at the end of the stream.
  virtual Result<std::size_t> read_some(char* out, std::size_t n) = 0;
};

class PacketReader {
 public:
  explicit PacketReader(ByteSource& source) : source_(source) {}
  // The next byte; nullopt at the end of the stream.
  Result<std::optional<std::uint8_t>> next_byte();
  // Exactly `n` bytes; Io "early eof" when the stream ends first.
  Status read_exact(char* out, std::size_t n);

 private:
  Status fill();
  ByteSource& source_;
  std::array<char, 4096> buffer_{};
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// At most 5 bytes; bits beyond 32 are dropped. A fifth byte that still
// continues: Msg "The server sent an invalid response."; the stream ending
// first: Io "unexpected end of file".
Result<std::int32_t> read_varint(PacketReader& in);

// The most status text a server may send.
inline constexpr std::uint32_t kMaxStatusBytes = 2'000'000;

// The status response packet: its length, id 0 (else Msg "The server sent an
// unexpected response."), then the status text, at most kMaxStatusBytes (else
// Msg "The server sent an oversized response."); read_varint's errors and
// "early eof" when the stream ends first.
Result<std::string> read_status_response(PacketReader& in);

}  // namespace quarn
