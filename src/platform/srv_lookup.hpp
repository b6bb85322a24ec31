#pragma once
// DNS SRV lookups through c-ares, with a deadline of the caller's.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct SrvRecord {
  std::uint16_t priority = 0;
  std::uint16_t weight = 0;
  std::uint16_t port = 0;
  std::string target;  // as the answer names it
  bool operator==(const SrvRecord&) const = default;
};

// The SRV records of a DNS answer message as it came off the wire, in the
// answer's order; empty when the message doesn't parse or holds none.
std::vector<SrvRecord> srv_records_from_answer(const unsigned char* answer, std::size_t length);

// A resolver configuration, made once and shared. Each lookup works on a
// copy of its own (a c-ares channel is not safe for use by two threads), so
// lookups from many threads run side by side and a silent DNS server holds
// up only the lookups waiting on it.
class SrvResolver {
 public:
  ~SrvResolver();
  SrvResolver(const SrvResolver&) = delete;
  SrvResolver& operator=(const SrvResolver&) = delete;

  // From the system's DNS settings (/etc/resolv.conf). Fails with a Msg
  // error when c-ares can't be set up.
  static Result<std::unique_ptr<SrvResolver>> from_system();
  // The same, asking only the servers of `servers` ("127.0.0.1:5353",
  // comma-separated), for loopback tests.
  static Result<std::unique_ptr<SrvResolver>> with_servers(std::string_view servers);

  // The SRV records of `name` in the order of the answer; empty when the
  // lookup fails, the answer holds none or `deadline` passes first. Blocks
  // the calling thread until then; any thread may call it.
  std::vector<SrvRecord> lookup(std::string_view name,
                                std::chrono::steady_clock::time_point deadline) const;

 private:
  struct Channel;
  explicit SrvResolver(std::unique_ptr<Channel> channel);
  std::unique_ptr<Channel> channel_;
};

}  // namespace quarn
