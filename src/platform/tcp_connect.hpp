#pragma once
// An outgoing TCP connection with a deadline on every step: the connection
// attempts, each write and each read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

#include "platform/name_lookup.hpp"
#include "util/error.hpp"

namespace quarn {

class TcpStream {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Io errors: "timed out" once the deadline has passed, "write zero", or
  // the system's text.
  Status write_all(std::string_view bytes, Deadline deadline);
  // At most `n` bytes, as soon as any arrive; 0 at the end of the stream.
  // Io errors as for write_all.
  Result<std::size_t> read_some(char* out, std::size_t n, Deadline deadline);

 private:
  friend struct TcpStreamAccess;
  explicit TcpStream(int fd) : fd_(fd) {}
  int fd_ = -1;
};

enum class ConnectFailure { TimedOut, Refused, Unreachable };

// Tries the addresses in order and keeps the first that connects. Refused
// when the last attempt was refused, TimedOut when the deadline passed
// first, Unreachable for anything else (also for no address at all).
[[nodiscard]] std::expected<std::unique_ptr<TcpStream>, ConnectFailure> tcp_connect(
    std::span<const IpAddress> addresses, std::uint16_t port, TcpStream::Deadline deadline);

}  // namespace quarn
