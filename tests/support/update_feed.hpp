#pragma once
// A loopback update server: the feed at "/quarn/updates/latest.json"
// offering version 0.2.0 for linux-x86_64, and the program it names, the
// update probe, signed at start with a minisign key made for the run. The
// test picks how the program is served.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/minisign_fixture.hpp"

namespace httplib {
class Server;
}

namespace quarn::testing {

class UpdateFeedServer {
 public:
  // Keeps its key and the signed program in `dir`.
  explicit UpdateFeedServer(const std::filesystem::path& dir);
  ~UpdateFeedServer();
  UpdateFeedServer(const UpdateFeedServer&) = delete;
  UpdateFeedServer& operator=(const UpdateFeedServer&) = delete;

  // {"updates": "http://127.0.0.1:{port}"} as an --endpoints file member.
  std::string endpoints_json() const;
  // The public key the program is signed with, for --update-pubkey.
  const std::filesystem::path& public_key_file() const { return signer_.public_key_file(); }
  const std::string& program_bytes() const { return program_; }
  std::string version() const { return "0.2.0"; }

  struct Serving {
    bool tampered = false;       // one byte changed: the signature fails
    bool declare_length = true;  // false: chunked, with no length
    bool hold = false;           // stop after the first half until released
  };
  void set_serving(Serving serving);

 private:
  MinisignFixture signer_;
  std::string program_;
  std::string tampered_;
  std::string signature_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable changed_;
  Serving serving_;
  bool stopping_ = false;
};

}  // namespace quarn::testing
