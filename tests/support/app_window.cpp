#include "support/app_window.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "util/base64.hpp"

namespace quarn::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string quarn_binary() {
  const char* invoke = std::getenv("QUARN_INVOKE");
  if (!invoke) throw std::runtime_error("QUARN_INVOKE is not set");
  return (fs::path(invoke).parent_path() / "quarn").string();
}

std::filesystem::path screenshots_dir() {
  if (const char* dir = std::getenv("QUARN_SCREENSHOTS")) return dir;
  return std::filesystem::path(quarn_binary()).parent_path() / "screenshots";
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

AppWindow::AppWindow(const DesktopSession& desktop, std::vector<std::string> extra_env,
                     std::vector<std::string> extra_args, std::string binary)
    : desktop_(desktop) {
  const int inspector = free_port();
  app_ = std::make_unique<ChildProcess>(
      joined({binary.empty() ? quarn_binary() : binary, "--automation"}, extra_args),
      joined(
          joined(desktop.env(), {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector)}),
          extra_env),
      desktop.dir() / "quarn.log");
  const int port = free_port();
  driver_process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(port),
                               "--target=127.0.0.1:" + std::to_string(inspector)},
      desktop.env(), desktop.dir() / "driver.log");
  driver_ = std::make_unique<WebDriverClient>(port);
}

::testing::AssertionResult AppWindow::ready() {
  if (!driver_->start_session(60s))
    return ::testing::AssertionFailure() << "no driver session: " << driver_->last_error() << log();
  if (!driver_->wait_until("return document.readyState === 'complete' && !!window.__quarnTest;",
                           60s))
    return ::testing::AssertionFailure() << "the page did not load" << log();
  return ::testing::AssertionSuccess();
}

json::Value AppWindow::run(const std::string& body) {
  auto v = driver_->run(body);
  EXPECT_TRUE(v) << driver_->last_error() << log();
  return v ? *v : json::Value();
}

::testing::AssertionResult AppWindow::screenshot(const fs::path& png) {
  auto encoded = driver_->screenshot();
  if (!encoded) return ::testing::AssertionFailure() << "no screenshot: " << driver_->last_error();
  auto bytes = base64_decode(*encoded);
  if (!bytes) return ::testing::AssertionFailure() << "the screenshot is not base64";
  fs::create_directories(png.parent_path());
  std::ofstream(png, std::ios::binary) << *bytes;
  return ::testing::AssertionSuccess();
}

std::string AppWindow::log() const {
  std::ifstream in(desktop_.dir() / "quarn.log");
  return "\n--- quarn's output ---\n" + std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quarn::testing
