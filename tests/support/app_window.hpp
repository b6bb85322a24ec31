#pragma once
// The test-hooks quarn on a test's own desktop, with WebKitWebDriver attached
// to its web view.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/desktop_session.hpp"
#include "support/webdriver_client.hpp"
#include "util/json.hpp"

namespace quarn::testing {

// The quarn beside the quarn-invoke that CTest names in QUARN_INVOKE.
std::string quarn_binary();
// Where the window tests keep their screenshots: $QUARN_SCREENSHOTS, else
// "screenshots" beside quarn.
std::filesystem::path screenshots_dir();

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b);

// An endpoints file in the desktop's folder for `--endpoints`: the services
// in `endpoints`, and every other one at a closed port.
std::filesystem::path write_endpoints(const DesktopSession& desktop, json::Value endpoints);

// Ports for the web view's inspector and the driver to try first, instead of
// free ones (0: a free one).
struct FirstPorts {
  int inspector = 0;
  int driver = 0;
};

class AppWindow {
 public:
  // `binary`: the program to start, quarn_binary() when empty (a test that
  // lets the program replace itself starts a copy).
  explicit AppWindow(const DesktopSession& desktop, std::vector<std::string> extra_env = {},
                     std::vector<std::string> extra_args = {}, std::string binary = {},
                     FirstPorts first = {});

  // The page is up and its shell module is there.
  ::testing::AssertionResult ready();

  json::Value run(const std::string& body);
  // For a script after which the page may be gone before the driver answers.
  void run_unanswered(const std::string& body) { (void)driver_->run(body); }
  bool wait_until(const std::string& body,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return driver_->wait_until(body, timeout);
  }
  // WebDriver's Element Send Keys to the first element `css` selects.
  ::testing::AssertionResult send_keys(const std::string& css, const std::string& text) {
    if (driver_->send_keys(css, text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "send keys to " << css << ": " << driver_->last_error();
  }
  // Saves what the web view shows as a PNG file, once the page's finite
  // animations (an entrance, a fade) have ended, or after ten seconds of
  // new ones.
  ::testing::AssertionResult screenshot(const std::filesystem::path& png);
  const json::Value& driver_capabilities() const { return driver_->capabilities(); }
  ChildProcess& process() { return *app_; }

  std::string log() const;

 private:
  void start_app();
  void start_driver();
  ::testing::AssertionResult inspector_is_ours();
  ::testing::AssertionResult driver_is_ours();

  const DesktopSession& desktop_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  FirstPorts first_;
  int inspector_ = 0;
  std::uintmax_t log_start_ = 0;
  int driver_port_ = 0;
  std::unique_ptr<ChildProcess> app_;
  std::unique_ptr<ChildProcess> driver_process_;
  std::unique_ptr<WebDriverClient> driver_;
};

}  // namespace quarn::testing
