/*
 * Answers DNS questions on a loopback UDP port from one background thread. The thread takes a
 * datagram, parses its single question, records the name, builds the reply from the table and
 * queues it until its delay has passed. The table and the recorded names are shared with the test
 * under a mutex, while the silent, delay and stop settings are atomics. Replies are queued instead
 * of slept on, so a delay does not hold up later questions.
 */
#include "support/fake_dns.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>

#include "support/byte_fields.hpp"

namespace quarn::testing {

namespace {

constexpr std::uint16_t kTypeSrv = 33;

// Reads a number stored high byte first: 00 21 gives 33. The casts stop bytes above 0x7F from
// being sign-extended. The caller makes sure that at + 1 is in range.
std::uint16_t get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(s[at]) << 8) |
                                    static_cast<std::uint8_t>(s[at + 1]));
}

// The labels of a dotted name, empty ones (a final dot) left out.
std::string encode_name(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  // Each label is written as its length and its bytes: "a.bc." becomes 1 a 2 b c 0. The last turn
  // starts at the end of the text, finds an empty label and writes nothing.
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    if (dot > start) {
      out += static_cast<char>(dot - start);
      out += name.substr(start, dot - start);
    }
    start = dot + 1;
  }
  return out + '\0';
}

// The question's name (dotted, no final dot) and where the question ends.
std::optional<std::pair<std::string, std::size_t>> question(const std::string& q) {
  // The header takes 12 bytes, with the question count at offset 4; only messages with exactly one
  // question are taken.
  if (q.size() < 12 || get16(q, 4) != 1) return std::nullopt;
  std::string name;
  std::size_t at = 12;
  while (at < q.size() && q[at] != '\0') {
    std::size_t len = static_cast<std::uint8_t>(q[at]);
    // A label has at most 63 bytes, so compression pointers, whose first byte is 0xC0 or more, are
    // turned down here as well.
    if (len > 63 || at + 1 + len > q.size()) return std::nullopt;
    if (!name.empty()) name += '.';
    name += q.substr(at + 1, len);
    at += 1 + len;
  }
  // `at` stands on the closing zero byte, followed by two bytes of type and two of class. For
  // "a.bc" it is 17 and the question ends at 22. This also catches a name that ran out without its
  // zero.
  if (at + 5 > q.size()) return std::nullopt;
  return std::make_pair(name, at + 5);
}

}  // namespace

FakeDns::FakeDns() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is left 0, so the system picks a free one, which getsockname then reads back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
    throw std::runtime_error("bind failed");
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The thread notices the flag within about 20 ms, the longest it polls. Replies still queued are
// dropped.
FakeDns::~FakeDns() {
  stopping_ = true;
  thread_.join();
  ::close(fd_);
}

// Replaces any earlier records of the name and may be called while the server runs. Names are
// compared exactly, letter case included.
void FakeDns::answer(const std::string& name, std::vector<FakeSrv> records) {
  std::lock_guard lock(m_);
  table_[name] = std::move(records);
}

std::string FakeDns::servers() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> FakeDns::questions() const {
  std::lock_guard lock(m_);
  return questions_;
}

// Builds the whole response. A name not in the table, or a question of another type, gets the same
// success code with no records.
std::string FakeDns::reply(const std::string& query, std::size_t question_end,
                           const std::string& name) {
  std::vector<FakeSrv> records;
  // The type is the first half of the question's last four bytes.
  bool srv = get16(query, question_end - 4) == kTypeSrv;
  {
    std::lock_guard lock(m_);
    if (auto it = table_.find(name); srv && it != table_.end()) records = it->second;
  }
  // The query's id comes back first, as the client matches replies by it.
  std::string out = query.substr(0, 2);
  put_be16(out, 0x8180);  // a response, recursion desired and available, no error
  put_be16(out, 1);
  put_be16(out, static_cast<std::uint16_t>(records.size()));
  put_be16(out, 0);
  put_be16(out, 0);
  // Copied unchanged, which puts the question's name at offset 12, where the 0xC00C pointer of
  // each record leads.
  out += query.substr(12, question_end - 12);
  for (const FakeSrv& r : records) {
    put_be16(out, 0xC00C);  // the question's name
    put_be16(out, kTypeSrv);
    put_be16(out, 1);
    // Two halves of one 32-bit lifetime: 60 seconds.
    put_be16(out, 0);
    put_be16(out, 60);
    std::string target = encode_name(r.target);
    // The data length: six bytes of priority, weight and port plus the encoded target. "a.bc"
    // encodes to 6 bytes, giving 12.
    put_be16(out, static_cast<std::uint16_t>(6 + target.size()));
    put_be16(out, r.priority);
    put_be16(out, r.weight);
    put_be16(out, r.port);
    out += target;
  }
  return out;
}

void FakeDns::serve() {
  struct Due {
    std::chrono::steady_clock::time_point at;
    std::string bytes;
    sockaddr_storage to;
    socklen_t to_len;
  };
  std::deque<Due> due;  // in the order of their times, as the delay is one for all
  char buffer[1500];
  while (!stopping_) {
    auto now = std::chrono::steady_clock::now();
    while (!due.empty() && due.front().at <= now) {
      const Due& d = due.front();
      ::sendto(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
               d.to_len);
      due.pop_front();
    }
    // Never waits beyond 20 ms, so that stopping_ is seen. The time to the next reply is rounded
    // up (3.2 ms to 4), or poll would return early and the loop would spin.
    int wait = 20;
    if (!due.empty())
      wait = static_cast<int>(
          std::chrono::ceil<std::chrono::milliseconds>(due.front().at - now).count());
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, std::min(wait, 20)) <= 0) continue;
    Due d{};
    // Reset for each datagram, because recvfrom overwrites it with the sender's real address
    // length.
    d.to_len = sizeof d.to;
    ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&d.to), &d.to_len);
    if (n <= 0) continue;
    std::string query(buffer, static_cast<std::size_t>(n));
    auto asked = question(query);
    if (!asked) continue;
    {
      std::lock_guard lock(m_);
      questions_.push_back(asked->first);
    }
    // Checked after recording, so questions() also fills in silent mode.
    if (silent_) continue;
    // The reply is fixed here, so a table change during the delay does not alter it.
    d.bytes = reply(query, asked->second, asked->first);
    d.at = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms_.load());
    due.push_back(std::move(d));
  }
}

}  // namespace quarn::testing
