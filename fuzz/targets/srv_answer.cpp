// The DNS answer to a server's SRV lookup, as it came off the wire, and the
// record the ping then connects to. The first byte chooses the message: odd,
// the rest is the message as it comes; even, the rest gives the answer's
// records (priority, weight, port, then the target's labels up to a zero
// byte), written here into a well-formed answer, so that the records rather
// than the message's framing change.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/srv_lookup.hpp"
#include "servers/srv.hpp"
#include "support/record_checks.hpp"

namespace {

void put16(std::string& out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// The target's bytes, cut into labels at each '.', as a name on the wire.
std::string wire_name(std::string_view target) {
  std::string out;
  while (!target.empty()) {
    const std::string_view label = target.substr(0, std::min<std::size_t>(target.find('.'), 63));
    target.remove_prefix(std::min(target.size(), label.size() + 1));
    if (label.empty()) continue;
    out += static_cast<char>(label.size());
    out += label;
  }
  return out + '\0';
}

std::string answer_of(std::string_view rest) {
  std::string records;
  unsigned count = 0;
  while (rest.size() >= 6 && count < 32) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned priority = byte(0) << 8 | byte(1), weight = byte(2) << 8 | byte(3),
                   port = byte(4) << 8 | byte(5);
    rest.remove_prefix(6);
    const std::string_view target = rest.substr(0, rest.find('\0'));
    rest.remove_prefix(std::min(rest.size(), target.size() + 1));
    std::string rdata;
    put16(rdata, priority);
    put16(rdata, weight);
    put16(rdata, port);
    rdata += wire_name(target);
    records += "\xC0\x0C";  // the question's name
    put16(records, 33);     // SRV
    put16(records, 1);      // IN
    records += std::string("\0\0\x01\x2C", 4);
    put16(records, static_cast<unsigned>(rdata.size()));
    records += rdata;
    ++count;
  }
  std::string message("\x12\x34\x81\x80", 4);
  put16(message, 1);
  put16(message, count);
  put16(message, 0);
  put16(message, 0);
  message += wire_name("_minecraft._tcp.mc.test");
  put16(message, 33);
  put16(message, 1);
  return message + records;
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string message = (data[0] & 1) != 0 ? std::string(rest) : answer_of(rest);
  const auto records = srv_records_from_answer(
      reinterpret_cast<const unsigned char*>(message.data()), message.size());
  const auto best = preferred_srv(records);
  fuzz::expect(best.has_value() == !records.empty(), "a record was lost or made up");
  if (!best) return 0;
  fuzz::expect(!best->target.ends_with('.'), "the target keeps a trailing dot", best->target);
  fuzz::expect(best->target.find('\0') == std::string::npos, "the target holds a NUL");
  for (const SrvRecord& r : records)
    fuzz::expect(best->priority <= r.priority, "a record of lower priority was passed over");
  const auto first = std::find_if(records.begin(), records.end(),
                                  [&](const SrvRecord& r) { return r.priority == best->priority; });
  fuzz::expect(first->port == best->port && first->weight == best->weight,
               "not the first record among equals");
  return 0;
}
