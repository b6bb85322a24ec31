#pragma once
// A WebDriver session with a WebKitWebDriver that drives an already running
// program's web view (the test-hooks build allows automation).

#include <chrono>
#include <optional>
#include <string>

#include "util/json.hpp"

namespace quarn::testing {

class WebDriverClient {
 public:
  explicit WebDriverClient(int port) : port_(port) {}
  ~WebDriverClient();

  // Creates the session, retrying while the driver or the program starts.
  bool start_session(std::chrono::milliseconds timeout);

  // Runs `body` as the body of an async function in the page and returns what
  // it returns; a throw inside becomes {"thrown": text}. Nullopt when the
  // driver could not run it (the page went away, say).
  std::optional<json::Value> run(const std::string& body);

  // Runs `body` until it returns true or `timeout` passes.
  bool wait_until(const std::string& body, std::chrono::milliseconds timeout);

  // Types `text` into the first element `css` selects, as WebDriver's
  // Element Send Keys does (for a file input: the path of the file it
  // picks). False when there is no such element or the driver refused.
  bool send_keys(const std::string& css, const std::string& text);

  // The web view's picture as base64 PNG text.
  std::optional<std::string> screenshot();

  // What the driver said of the program when the session began: its
  // browserName and browserVersion are the ones the program gave.
  const json::Value& capabilities() const { return capabilities_; }
  const std::string& last_error() const { return error_; }

 private:
  std::optional<json::Value> post(const std::string& path, const json::Value& body,
                                  std::chrono::seconds timeout);
  int port_;
  std::string session_;
  json::Value capabilities_;
  std::string error_;
};

}  // namespace quarn::testing
