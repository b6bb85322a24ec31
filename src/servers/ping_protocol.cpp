/*
 * Encodes the packets a status ping sends and decodes the answers. Outgoing packets are built as
 * whole strings, with frame_packet putting the length in front. Incoming bytes pass through
 * PacketReader's buffer, so one connection must be read through the same reader throughout, or
 * bytes already buffered are lost.
 */
#include "servers/ping_protocol.hpp"

#include <algorithm>
#include <cstring>

namespace quarn {

void append_varint(std::string& out, std::int32_t value) {
  // Unsigned, so the shift brings in zeros and the loop ends for a negative value too: 300 becomes
  // AC 02, -1 becomes FF FF FF FF 0F.
  auto v = static_cast<std::uint32_t>(value);
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

std::string frame_packet(std::uint8_t id, std::string_view body) {
  std::string out;
  append_varint(out, static_cast<std::int32_t>(body.size() + 1));
  out += static_cast<char>(id);
  out += body;
  return out;
}

std::string status_request(std::string_view host, std::uint16_t port) {
  std::string handshake;
  append_varint(handshake, -1);
  append_varint(handshake, static_cast<std::int32_t>(host.size()));
  handshake += host;
  // High byte first: 25565 is 0x63DD and goes out as 63 DD.
  handshake += static_cast<char>(port >> 8);
  handshake += static_cast<char>(port & 0xFF);
  append_varint(handshake, 1);
  return frame_packet(0x00, handshake) + frame_packet(0x00, {});
}

std::string ping_packet() {
  std::string payload(8, '\0');
  payload[7] = 42;
  return frame_packet(0x01, payload);
}

Status PacketReader::fill() {
  at_ = 0;
  end_ = TRY(source_.read_some(buffer_.data(), buffer_.size()));
  return ok();
}

Result<std::optional<std::uint8_t>> PacketReader::next_byte() {
  if (at_ == end_) {
    TRY(fill());
    if (end_ == 0) return std::optional<std::uint8_t>();
  }
  return std::optional<std::uint8_t>(static_cast<std::uint8_t>(buffer_[at_++]));
}

Status PacketReader::read_exact(char* out, std::size_t n) {
  // Bytes left in the buffer came earlier in the stream, so they are handed out before anything
  // new is read.
  std::size_t buffered = std::min(n, end_ - at_);
  std::memcpy(out, buffer_.data() + at_, buffered);
  at_ += buffered;
  // What the buffer doesn't hold is read straight into place.
  for (std::size_t got = buffered; got < n;) {
    std::size_t r = TRY(source_.read_some(out + got, n - got));
    if (r == 0) return fail(Error::io("early eof"));
    got += r;
  }
  return ok();
}

Result<std::int32_t> read_varint(PacketReader& in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    auto byte = TRY(in.next_byte());
    if (!byte) return fail(Error::io("unexpected end of file"));
    // The fifth byte is shifted by 28, so just its low four bits fit the value.
    value |= static_cast<std::uint32_t>(*byte & 0x7F) << (7 * i);
    if ((*byte & 0x80) == 0) return static_cast<std::int32_t>(value);
  }
  return fail(Error::msg("The server sent an invalid response."));
}

Result<std::string> read_status_response(PacketReader& in) {
  TRY(read_varint(in));
  if (TRY(read_varint(in)) != 0) return fail(Error::msg("The server sent an unexpected response."));
  // As unsigned, a negative length turns into a huge one, -1 into 4294967295, and fails the same
  // size check.
  auto length = static_cast<std::uint32_t>(TRY(read_varint(in)));
  if (length > kMaxStatusBytes) return fail(Error::msg("The server sent an oversized response."));
  // The text grows with what arrives, never with what the server claims:
  // a stated length up to the cap costs nothing until its bytes come.
  constexpr std::size_t kSlice = 64 * 1024;
  std::string text;
  while (text.size() < length) {
    const std::size_t at = text.size();
    // For a length of 150000 the text grows to 65536, 131072 and then 150000 bytes.
    text.resize(at + std::min<std::size_t>(kSlice, length - at));
    TRY(in.read_exact(text.data() + at, text.size() - at));
  }
  return text;
}

}  // namespace quarn
