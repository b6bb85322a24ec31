/*
 * Turns host names into addresses with a time limit and parses literal addresses. getaddrinfo
 * cannot be cut short, so resolve_host runs it on a detached thread and waits on a shared record;
 * at the deadline the caller leaves and the thread finishes alone.
 */
#include "platform/name_lookup.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quarn {

namespace {

// What the lookup thread hands back; shared, so a lookup the caller gave up
// on can still finish and free it.
struct PendingLookup {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::vector<IpAddress> found;
};

std::vector<IpAddress> system_lookup(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo may list an address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::vector<IpAddress> found;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    IpAddress ip;
    if (a->ai_family == AF_INET) {
      ip.family = IpAddress::Family::V4;
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      std::memcpy(ip.bytes.data(), &in->sin_addr, 4);
    } else if (a->ai_family == AF_INET6) {
      ip.family = IpAddress::Family::V6;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      std::memcpy(ip.bytes.data(), &in6->sin6_addr, 16);
    } else {
      continue;
    }
    found.push_back(ip);
  }
  ::freeaddrinfo(list);
  return found;
}

}  // namespace

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::string s(text);
  IpAddress ip;
  if (::inet_pton(AF_INET, s.c_str(), ip.bytes.data()) == 1) return ip;
  // The return above leaves `family` untouched, so it counts on V4 being the default.
  ip.family = IpAddress::Family::V6;
  if (::inet_pton(AF_INET6, s.c_str(), ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

std::expected<std::vector<IpAddress>, LookupFailure> resolve_host(
    std::string_view name, std::chrono::steady_clock::time_point deadline) {
  if (name.empty()) return std::unexpected(LookupFailure::NoAddress);
  auto pending = std::make_shared<PendingLookup>();
  try {
    // The thread owns a copy of the name and a share of the record, as the caller's may be gone
    // before it ends.
    std::thread([pending, host = std::string(name)] {
      auto found = system_lookup(host);
      std::lock_guard lock(pending->m);
      pending->found = std::move(found);
      pending->done = true;
      pending->cv.notify_all();
    }).detach();
  } catch (const std::exception&) {
    return std::unexpected(LookupFailure::NoAddress);
  }
  std::unique_lock lock(pending->m);
  // The test of `done` covers a lookup that finished before the wait began and wake-ups without
  // cause.
  if (!pending->cv.wait_until(lock, deadline, [&] { return pending->done; }))
    return std::unexpected(LookupFailure::TimedOut);
  if (pending->found.empty()) return std::unexpected(LookupFailure::NoAddress);
  return std::move(pending->found);
}

}  // namespace quarn
