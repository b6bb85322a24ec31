/*
 * Serves an update feed and the program it names from one loopback server. The signature is made
 * once, over the intact program, and the feed gives it whichever copy is served. Tests change the
 * serving mode while the server runs; the mode and the stop flag share one mutex and condition
 * variable with downloads that are held halfway.
 */
#include "support/update_feed.hpp"

#include <httplib.h>

#include <stdexcept>

#include "support/temp_dir.hpp"
#include "util/json.hpp"

namespace quarn::testing {

namespace fs = std::filesystem;

UpdateFeedServer::UpdateFeedServer(const fs::path& dir) : signer_(dir / "keys") {
  program_ = read_text(update_probe_program());
  const fs::path file = dir / "quarn-0.2.0";
  write_text(file, program_);
  signature_ = signer_.feed_signature(file);
  tampered_ = program_;
  // One flipped bit keeps the length the same, so only the content disagrees with the signature.
  tampered_[tampered_.size() / 2] ^= 1;

  server_ = std::make_unique<httplib::Server>();
  server_->Get(
      "/quarn/updates/latest.json", [this](const httplib::Request&, httplib::Response& res) {
        // Built on each request because the port is known only after the bind below.
        const json::Value feed = {
            {"version", version()},
            {"notes", "- Starts faster\n- Clearer crash reports\n• A new settings page"},
            {"pub_date", "2026-05-01T12:00:00Z"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", "http://127.0.0.1:" + std::to_string(port_) + "/files/quarn-0.2.0"},
                {"signature", signature_}}}}}};
        res.set_content(feed.dump(), "application/json");
      });
  server_->Get("/files/quarn-0.2.0", [this](const httplib::Request&, httplib::Response& res) {
    Serving serving;
    {
      std::lock_guard lock(m_);
      // The choice of copy and of declared length is settled here for the whole download, while
      // hold is read again halfway through.
      serving = serving_;
    }
    const std::string* body = serving.tampered ? &tampered_ : &program_;
    // The first half at once, the rest once the test lets it go.
    auto provide = [this, body](std::size_t offset, httplib::DataSink& sink) {
      const std::size_t half = body->size() / 2;
      // A body of 101 bytes goes out as 50, then, from offset 50, the other 51 after the wait.
      if (offset < half) return sink.write(body->data() + offset, half - offset);
      {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return !serving_.hold || stopping_; });
        // Returning false breaks the download off, which frees the server's worker thread.
        if (stopping_) return false;
      }
      if (offset < body->size()) return sink.write(body->data() + offset, body->size() - offset);
      return true;
    };
    if (serving.declare_length) {
      res.set_content_provider(body->size(), "application/octet-stream",
                               [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                               });
    } else {
      res.set_chunked_content_provider(
          "application/octet-stream",
          [provide, size = body->size()](std::size_t offset, httplib::DataSink& sink) {
            // Without a declared length the server can't tell where the body ends, so the provider
            // has to say so.
            if (offset >= size) {
              sink.done();
              return true;
            }
            return provide(offset, sink);
          });
    }
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the update server cannot listen");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

UpdateFeedServer::~UpdateFeedServer() {
  {
    std::lock_guard lock(m_);
    // Set before the server stops: a held download would otherwise keep its worker waiting, and
    // the join would never return.
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string UpdateFeedServer::endpoints_json() const {
  return json::Value{{"updates", "http://127.0.0.1:" + std::to_string(port_)}}.dump();
}

void UpdateFeedServer::set_serving(Serving serving) {
  {
    std::lock_guard lock(m_);
    serving_ = serving;
  }
  // Wakes a held download, which goes on if hold is now off; a new tampered value counts from the
  // next request.
  changed_.notify_all();
}

}  // namespace quarn::testing
