#pragma once
// A loopback DNS server over UDP that answers SRV questions from a table,
// or swallows every question, and records what it was asked.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarn::testing {

struct FakeSrv {
  std::uint16_t priority = 0;
  std::uint16_t weight = 0;
  std::uint16_t port = 0;
  std::string target;  // "host.example" or "host.example."
};

class FakeDns {
 public:
  FakeDns();
  ~FakeDns();
  FakeDns(const FakeDns&) = delete;
  FakeDns& operator=(const FakeDns&) = delete;

  // The records, in this order, of SRV questions for `name` (as asked,
  // without the final dot); any other question gets an answer without
  // records.
  void answer(const std::string& name, std::vector<FakeSrv> records);
  // Questions are read and recorded but never answered.
  void set_silent(bool silent) { silent_ = silent; }
  // Every answer leaves this long after its question came (each on its own
  // clock, so answers to questions asked together leave together).
  void set_delay(std::chrono::milliseconds delay) { delay_ms_ = delay.count(); }

  std::uint16_t port() const { return port_; }
  // The server list for a resolver: "127.0.0.1:{port}".
  std::string servers() const;
  // The names asked about, in order.
  std::vector<std::string> questions() const;

 private:
  void serve();
  std::string reply(const std::string& query, std::size_t question_end, const std::string& name);
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> silent_{false};
  std::atomic<long long> delay_ms_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex m_;
  std::map<std::string, std::vector<FakeSrv>> table_;
  std::vector<std::string> questions_;
  std::thread thread_;
};

}  // namespace quarn::testing
