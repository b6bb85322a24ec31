/*
 * Asks one server for its status over a single TCP connection. The typed address is parsed and
 * turned into the host and port to connect to, and the connection then carries the status request,
 * the status, the ping and the pong. One Deadlines object runs through these steps, so each has
 * its own limit and none passes the overall bound. Lookup, connection and timeout failures are put
 * into the fixed texts below.
 */
#include "servers/ping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/name_lookup.hpp"
#include "platform/tcp_connect.hpp"
#include "servers/address.hpp"
#include "servers/ping_protocol.hpp"
#include "servers/srv.hpp"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTimedOut = "The server didn't answer in time.";
constexpr std::string_view kRefused = "The server refused the connection.";
constexpr std::string_view kUnreachable = "Couldn't reach the server. Check the address.";

Error message(std::string_view text) {
  return Error::msg(std::string(text));
}

// Each step's deadline, held within the bound over the whole ping.
class Deadlines {
 public:
  explicit Deadlines(const PingOptions& options) {
    // Without an overall bound end_ stays at the clock's maximum, and the minimum in after() is
    // then the step's own limit.
    if (options.overall) end_ = Clock::now() + *options.overall;
  }
  Clock::time_point after(std::chrono::milliseconds limit, Clock::time_point from) const {
    return std::min(from + limit, end_);
  }
  Clock::time_point after(std::chrono::milliseconds limit) const {
    return after(limit, Clock::now());
  }

 private:
  Clock::time_point end_ = Clock::time_point::max();
};

struct Target {
  std::string host;
  std::uint16_t port = 0;
};

// An explicit port or an IP literal settles the target without a DNS query. Otherwise an SRV
// record may replace both host and port, and having none falls back to the default port.
Target choose_target(const ServerAddress& address, const PingOptions& options,
                     const Deadlines& deadlines) {
  if (address.port) return {address.host, *address.port};
  if (parse_ip_literal(address.host)) return {address.host, options.default_port};
  auto resolver = options.resolver ? options.resolver : system_srv_resolver();
  if (resolver) {
    // The final dot marks the name as complete, so that no search domain is added to it.
    auto records = resolver->lookup(fmt::format("_minecraft._tcp.{}.", address.host),
                                    deadlines.after(options.limits.srv));
    if (auto best = preferred_srv(records)) return {std::move(best->target), best->port};
  }
  return {address.host, options.default_port};
}

// Name lookup and connection share one deadline, so a slow lookup leaves less time for the
// connection attempts.
Result<std::unique_ptr<TcpStream>> connect(const Target& target, Clock::time_point deadline) {
  std::vector<IpAddress> addresses;
  if (auto literal = parse_ip_literal(target.host)) {
    addresses.push_back(*literal);
  } else {
    auto found = resolve_host(target.host, deadline);
    if (!found)
      return fail(message(found.error() == LookupFailure::TimedOut ? kTimedOut : kUnreachable));
    addresses = std::move(*found);
  }
  auto stream = tcp_connect(addresses, target.port, deadline);
  if (stream) return std::move(*stream);
  switch (stream.error()) {
    case ConnectFailure::TimedOut:
      return fail(message(kTimedOut));
    case ConnectFailure::Refused:
      return fail(message(kRefused));
    case ConnectFailure::Unreachable:
      break;
  }
  return fail(message(kUnreachable));
}

// Lets a PacketReader read the stream under a deadline that can be changed midway: the pong gets
// its own while the reader keeps the bytes it has already buffered.
class StreamSource : public ByteSource {
 public:
  StreamSource(TcpStream& stream, Clock::time_point deadline)
      : stream_(stream), deadline_(deadline) {}
  Result<std::size_t> read_some(char* out, std::size_t n) override {
    return stream_.read_some(out, n, deadline_);
  }
  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

 private:
  TcpStream& stream_;
  Clock::time_point deadline_;
};

// The two VarInts are the pong's length and id, read only to get past them; the eight payload
// bytes are dropped too, since just the time of arrival matters.
Status read_pong(TcpStream& stream, PacketReader& in, Clock::time_point deadline) {
  TRY(stream.write_all(ping_packet(), deadline));
  TRY(read_varint(in));
  TRY(read_varint(in));
  char payload[8];
  return in.read_exact(payload, sizeof payload);
}

Result<ServerStatus> exchange(TcpStream& stream, const ServerAddress& address, std::uint16_t port,
                              const PingLimits& limits, const Deadlines& deadlines) {
  const Clock::time_point t0 = Clock::now();
  const Clock::time_point deadline = deadlines.after(limits.exchange, t0);
  // A stream failure once the deadline has passed is the deadline's doing,
  // whatever the system called it.
  auto timed_out = [&](Error e) {
    return e.is(ErrorKind::Io) && Clock::now() >= deadline ? message(kTimedOut) : std::move(e);
  };
  if (auto sent = stream.write_all(status_request(address.host, port), deadline); !sent)
    return fail(timed_out(std::move(sent.error())));
  StreamSource source(stream, deadline);
  PacketReader in(source);
  auto text = read_status_response(in);
  if (!text) return fail(timed_out(std::move(text.error())));
  const Clock::time_point status_done = Clock::now();

  const Clock::time_point t1 = status_done;
  // With the default limits, a status that took 6 s gives min(8 s, 7 s), so the pong has 1 s left
  // rather than 2.
  const Clock::time_point pong_deadline = std::min(t1 + limits.pong, deadline);
  source.set_deadline(pong_deadline);
  // The status round trip stands as the latency unless a pong comes; a missing pong fails the ping
  // only once the whole exchange's deadline has passed.
  Clock::duration latency = status_done - t0;
  if (read_pong(stream, in, pong_deadline))
    latency = Clock::now() - t1;
  else if (Clock::now() >= deadline)
    return fail(message(kTimedOut));

  auto status = TRY(read_server_status(*text));
  status.latency_ms = latency_ms(latency);
  return status;
}

}  // namespace

Result<ServerStatus> server_list_ping(std::string_view text, const PingOptions& options) {
  // Started first so that the overall bound counts from here and covers the SRV lookup as well.
  Deadlines deadlines(options);
  auto address = TRY(parse_server_address(text));
  // The resolvers take C strings: a NUL would cut the host short and look up
  // (or connect to) some other name.
  if (address.host.find('\0') != std::string::npos) return fail(message(kUnreachable));
  Target target = choose_target(address, options, deadlines);
  auto stream = TRY(connect(target, deadlines.after(options.limits.connect)));
  return exchange(*stream, address, target.port, options.limits, deadlines);
}

Result<std::int64_t> ping_players_online(std::string_view address,
                                         std::chrono::milliseconds deadline) {
  PingOptions options;
  options.overall = deadline;
  auto status = TRY(server_list_ping(address, options));
  return status.players_online;
}

}  // namespace quarn
