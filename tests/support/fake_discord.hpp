#pragma once
// A stand-in for the Discord desktop client: listens on a Unix socket named
// like Discord's and answers frames as told, recording what it received.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_until.hpp"
#include "util/json.hpp"

namespace quarn::testing {

class FakeDiscord {
 public:
  enum class Mode {
    Ready,          // READY, then answers every request with its nonce
    Chatty,         // as Ready, but a ping and an unrelated event come before each answer
    Silent,         // accepts and never writes
    HandshakeOnly,  // READY, then silence
    Refuse,         // answers the handshake with evt ERROR and data.message "bad client"
    Reject,         // READY, then answers requests with evt ERROR
  };
  FakeDiscord(const std::filesystem::path& dir, int index, Mode mode);
  ~FakeDiscord();

  std::vector<json::Value> handshakes() const;
  std::vector<json::Value> requests() const;  // SET_ACTIVITY bodies, in order
  std::vector<json::Value> pongs() const;
  // Wait for at least n requests, or pongs; false when `limit` passed first.
  bool wait_requests(std::size_t n, std::chrono::milliseconds limit = kPatience) const;
  bool wait_pongs(std::size_t n, std::chrono::milliseconds limit = kPatience) const;

 private:
  void serve();
  void handle(int fd);
  Mode mode_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex m_;
  mutable std::condition_variable arrived_;
  std::vector<json::Value> handshakes_, requests_, pongs_;
};

}  // namespace quarn::testing
