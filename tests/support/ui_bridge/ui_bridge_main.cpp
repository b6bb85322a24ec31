// quarn-ui-bridge: the web UI in an ordinary browser, for the browser tests.
// It builds the real application state with the real command router, serves
// the embedded pages through the same lookup, nonces and policy as the
// window's app scheme, takes the page's calls on POST /ipc (the JSON text the
// window's bridge takes) and pushes events on GET /events (server-sent
// events). It listens on 127.0.0.1 only, and answers only a browser that
// opened it with the token it printed.
//
//   quarn-ui-bridge [--data-home DIR] [--endpoints FILE] [--ca-file FILE] [--credentials memory]
//                   [--update-pubkey FILE] [--featured-servers FILE]
//   → {"origin":"http://127.0.0.1:PORT","token":"…"} on standard output;
//     open ORIGIN/?token=TOKEN. Ends when standard input closes.

#include <httplib.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <string>

#include "app/headless_setup.hpp"
#include "app/invoke_options.hpp"
#include "http_shell.hpp"
#include "platform/random.hpp"
#include "platform/this_process.hpp"
#include "ui/app_config.hpp"
#include "ui/asset_protocol.hpp"
#include "ui/bridge.hpp"
#include "ui/web_assets.hpp"
#include "update/updater.hpp"

namespace {

using namespace quarn;
using ui_bridge::HttpShell;

constexpr const char* kCookie = "quarn_bridge";
constexpr const char* kFilePrefix = "/asset-file";

struct Options {
  std::string data_home;
  HeadlessOptions setup;  // the runners' test switches
};

[[noreturn]] void usage_error(const std::string& why) {
  std::fprintf(
      stderr,
      "quarn-ui-bridge: %s\n"
      "usage: quarn-ui-bridge [--data-home DIR] [--endpoints FILE] [--credentials memory]\n"
      "       [--ca-file FILE] [--update-pubkey FILE] [--featured-servers FILE]\n",
      why.c_str());
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--data-home" && has_value)
      o.data_home = argv[++i];
    else if (has_value && take_test_switch(a, argv[i + 1], o.setup))
      ++i;
    else
      usage_error("unknown option " + a);
  }
  return o;
}

std::string random_token() {
  unsigned char bytes[24];
  secure_random(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string cookie_value(const httplib::Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    auto end = rest.find(';');
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.size() > name.size() && part.substr(0, name.size()) == name &&
        part[name.size()] == '=')
      return std::string(part.substr(name.size() + 1));
  }
  return {};
}

// The request's path as the browser sent it, still percent-encoded, as the
// window's schemes see it.
std::string raw_path(const httplib::Request& req) {
  const std::string& target = req.target.empty() ? req.path : req.target;
  return target.substr(0, target.find('?'));
}

// Loopback answers go as they are, as the window's schemes give them. The
// server would brotli every body of a kind the browser accepts it for, at a
// quality that costs about a second of CPU per megabyte of script; a body
// behind a provider of known length is sent untouched.
void set_uncompressed(httplib::Response& res, std::string body, const std::string& type) {
  if (body.empty()) {
    res.set_content(std::string(), type);
    return;
  }
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(
      shared->size(), type,
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(shared->data() + offset, length);
      });
}

// Sends what the scheme answered as the window does: a file's stretch is
// pulled in slices, and the request's Range, which the scheme has already
// answered, is not applied a second time by the server.
void send(const httplib::Request& req, httplib::Response& res, SchemeResponse r) {
  const_cast<httplib::Request&>(req).ranges.clear();
  res.status = r.status;
  for (const auto& [name, value] : r.headers) res.set_header(name, value);
  res.set_header("Cache-Control", "no-store");
  // The server sends a provider of nothing with no length at all.
  if (!r.file || r.file->size() == 0) {
    set_uncompressed(res, std::move(r.body), r.content_type);
    return;
  }
  const auto length = static_cast<std::size_t>(r.content_length());
  res.set_content_provider(
      length, r.content_type,
      [file = std::move(r.file), slice = std::make_shared<std::string>(FileBody::kSlice, '\0')](
          std::size_t, std::size_t left, httplib::DataSink& sink) {
        auto n = file->read(slice->data(), left);
        if (!n || *n == 0) return false;
        return sink.write(slice->data(), *n);
      });
}

class UiBridge {
 public:
  UiBridge(std::shared_ptr<HttpShell> shell, std::shared_ptr<AppState> state,
           const CommandTable& table, AppConfig config)
      : shell_(std::move(shell)),
        state_(std::move(state)),
        bridge_(table, *shell_),
        config_(std::move(config)),
        token_(random_token()) {
    bridge_.set_state(state_);
  }

  Status listen() {
    // Each keep-alive connection and each event stream holds a thread.
    server_.new_task_queue = [] { return new httplib::ThreadPool(48); };
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return admit(req, res) ? httplib::Server::HandlerResponse::Unhandled
                             : httplib::Server::HandlerResponse::Handled;
    });
    server_.Post("/ipc",
                 [this](const httplib::Request& req, httplib::Response& res) { ipc(req, res); });
    server_.Get("/events",
                [this](const httplib::Request& req, httplib::Response& res) { events(req, res); });
    // What the page asked of the desktop and of the router, for the tests.
    server_.Get("/__bridge/opened", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(text_list(shell_->opened()), "application/json");
    });
    server_.Get("/__bridge/calls", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(calls_m_);
      res.set_content(text_list(calls_), "application/json");
    });
    // What the next file dialogs answer: {"paths": [...]} picks them, null
    // cancels.
    server_.Post("/__bridge/dialog", [this](const httplib::Request& req, httplib::Response& res) {
      auto body = json::parse_value(req.body);
      if (!body || !(body->is_null() || (body->is_object() && (*body)["paths"].is_array()))) {
        res.status = 400;
        return;
      }
      std::optional<std::vector<std::filesystem::path>> answer;
      if (body->is_object()) {
        answer.emplace();
        for (const auto& p : (*body)["paths"])
          if (p.is_string()) answer->push_back(p.get<std::string>());
      }
      shell_->set_dialog_answer(std::move(answer));
      res.set_content("null", "application/json");
    });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string path = raw_path(req);
      if (path.starts_with(std::string(kFilePrefix) + "/")) {
        std::optional<std::string_view> range;
        const std::string range_header = req.get_header_value("Range");
        if (req.has_header("Range")) range = range_header;
        send(req, res,
             serve_asset_file(shell_->scope(), path.substr(std::strlen(kFilePrefix)), range));
        return;
      }
      send(req, res, serve_app_asset(*config_.assets, config_.policy, path));
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return fail(Error::msg("cannot listen on 127.0.0.1"));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    return ok();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& token() const { return token_; }

  void stop() {
    shell_->close();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Only the browser the test opened may drive the program: the first load
  // carries the token, which becomes a cookie of this origin; every request
  // after that must show it. A page of another site can neither read nor send
  // it, and a name that resolves here by trickery fails the host check.
  bool admit(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    if (host != "127.0.0.1:" + std::to_string(port_)) {
      res.status = 403;
      res.set_content("Forbidden", "text/plain");
      return false;
    }
    if (req.has_param("token") && same_secret(req.get_param_value("token"), token_)) {
      res.status = 303;
      res.set_header("Set-Cookie",
                     std::string(kCookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_header("Location", raw_path(req));
      return false;
    }
    if (same_secret(cookie_value(req, kCookie), token_)) return true;
    res.status = 403;
    res.set_content("Forbidden", "text/plain");
    return false;
  }

  static std::string text_list(const std::vector<std::string>& texts) {
    json::Writer w;
    w.begin_array();
    for (const auto& t : texts) w.value(t);
    return w.end_array().take();
  }

  void ipc(const httplib::Request& req, httplib::Response& res) {
    if (auto msg = json::parse_value(req.body);
        msg && msg->is_object() && msg->contains("cmd") && (*msg)["cmd"].is_string()) {
      std::lock_guard lock(calls_m_);
      calls_.push_back((*msg)["cmd"].get<std::string>());
    }
    auto answered = std::make_shared<std::promise<std::string>>();
    auto answer = answered->get_future();
    // Delivered on the one "main" thread, so synchronous commands run one at
    // a time, as in the window.
    shell_->run_on_main([this, message = req.body, answered] {
      bridge_.handle(
          message, [answered](std::string envelope) { answered->set_value(std::move(envelope)); });
    });
    set_uncompressed(res, answer.get(), "application/json");
  }

  void events(const httplib::Request&, httplib::Response& res) {
    // The stream starts at the events sent from now on, as a page that has
    // just loaded sees them.
    const HttpShell::Stream opened = shell_->open_stream();
    auto next = std::make_shared<std::size_t>(opened.next);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, stream = opened.id, next](std::size_t, httplib::DataSink& sink) {
          auto event = shell_->event_at(*next, std::chrono::seconds(10));
          std::string chunk = event ? "data: " + *event + "\n\n" : std::string(": keep-alive\n\n");
          if (!sink.is_writable() || !sink.write(chunk.data(), chunk.size())) return false;
          if (event) shell_->stream_wrote(stream, ++*next);
          return true;
        },
        [this, stream = opened.id](bool) { shell_->close_stream(stream); });
  }

  std::shared_ptr<HttpShell> shell_;
  std::shared_ptr<AppState> state_;
  Bridge bridge_;
  AppConfig config_;
  std::string token_;
  std::mutex calls_m_;
  std::vector<std::string> calls_;  // command names in arrival order
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (!options.data_home.empty()) ::setenv("XDG_DATA_HOME", options.data_home.c_str(), 1);

  auto config = generated_context(embedded_web_assets());
  if (!config) usage_error(config.error().display());

  auto shell = std::make_shared<HttpShell>();
  AppHandle app{shell, std::make_shared<Runtime>()};
  auto wired = setup_headless(app, options.setup);
  if (!wired) {
    std::fprintf(stderr, "error while running Quarn: %s\n", wired.error().display().c_str());
    return 101;
  }
  // An update restarts the bridge as the test started it, once its pages'
  // streams have written the install's last event: the window hands every
  // event to its page before the exec, on the one main thread.
  wired->state->updater->restart.replace({std::vector<std::string>(argv + 1, argv + argc), [shell] {
                                            shell->drain_streams(std::chrono::seconds(10));
                                          }});

  UiBridge bridge(shell, wired->state, *wired->commands, std::move(*config));
  if (auto listening = bridge.listen(); !listening) usage_error(listening.error().display());
  {
    json::Writer w;
    w.begin_object().member("origin", bridge.origin()).member("token", bridge.token()).end_object();
    std::string line = w.take() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

  // The test that started us ends us by closing our input.
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  handle_exit(wired->state);
  // Work still in flight is abandoned, as in the window.
  end_process(0);
}
