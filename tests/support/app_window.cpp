#include "support/app_window.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "net/endpoints.hpp"
#include "support/temp_dir.hpp"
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

fs::path write_endpoints(const DesktopSession& desktop, json::Value endpoints) {
  for (const auto& key : endpoint_keys())
    if (!endpoints.contains(key.key)) endpoints[key.key] = "http://127.0.0.1:1";
  const fs::path file = desktop.dir() / "endpoints.json";
  write_text(file, endpoints.dump());
  return file;
}

AppWindow::AppWindow(const DesktopSession& desktop, std::vector<std::string> extra_env,
                     std::vector<std::string> extra_args, std::string binary, FirstPorts first)
    : desktop_(desktop),
      argv_(joined({binary.empty() ? quarn_binary() : binary, "--automation"}, extra_args)),
      env_(joined(desktop.env(), extra_env)),
      first_(first) {
  start_app();
}

void AppWindow::start_app() {
  inspector_ = std::exchange(first_.inspector, 0);
  if (!inspector_) inspector_ = free_port();
  std::error_code ec;
  log_start_ = fs::file_size(desktop_.dir() / "quarn.log", ec);
  if (ec) log_start_ = 0;
  app_.reset();
  app_ = std::make_unique<ChildProcess>(
      argv_, joined(env_, {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector_)}),
      desktop_.dir() / "quarn.log");
}

void AppWindow::start_driver() {
  driver_port_ = std::exchange(first_.driver, 0);
  if (!driver_port_) driver_port_ = free_port();
  driver_.reset();
  driver_process_.reset();
  driver_process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(driver_port_),
                               "--target=127.0.0.1:" + std::to_string(inspector_)},
      desktop_.env(), desktop_.dir() / "driver.log");
  driver_ = std::make_unique<WebDriverClient>(driver_port_);
}

namespace {

// Tests on other cores bind ports of their own all the time, so the port
// picked for a program may be taken before it binds it. Each side listens
// on it itself before anyone talks to it; one that found it taken starts
// again on another port.
constexpr int kPortTries = 5;
constexpr auto kListenTime = 60s;

}  // namespace

::testing::AssertionResult AppWindow::inspector_is_ours() {
  for (int tried = 1;; ++tried) {
    const auto deadline = std::chrono::steady_clock::now() + kListenTime;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < deadline) {
      if (app_->listens_on(inspector_)) return ::testing::AssertionSuccess();
      if (app_->wait_for(100ms))
        return ::testing::AssertionFailure() << "quarn ended before its web view was up" << log();
      std::ifstream in(desktop_.dir() / "quarn.log");
      in.seekg(static_cast<std::streamoff>(log_start_));
      const std::string since(std::istreambuf_iterator<char>(in), {});
      taken = since.find("Failed to start remote inspector server") != std::string::npos;
    }
    if (!taken)
      return ::testing::AssertionFailure() << "the web view's inspector never listened" << log();
    if (tried == kPortTries)
      return ::testing::AssertionFailure() << "every inspector port was taken" << log();
    start_app();
  }
}

::testing::AssertionResult AppWindow::driver_is_ours() {
  for (int tried = 1;; ++tried) {
    start_driver();
    const auto deadline = std::chrono::steady_clock::now() + kListenTime;
    while (std::chrono::steady_clock::now() < deadline) {
      if (driver_process_->listens_on(driver_port_)) return ::testing::AssertionSuccess();
      // WebKitWebDriver ends at once when its port is taken.
      if (driver_process_->wait_for(100ms)) break;
    }
    if (!driver_process_->wait_for(0ms))
      return ::testing::AssertionFailure() << "the driver never listened" << log();
    if (tried == kPortTries)
      return ::testing::AssertionFailure() << "every driver port was taken" << log();
  }
}

::testing::AssertionResult AppWindow::ready() {
  if (auto ours = inspector_is_ours(); !ours) return ours;
  if (auto ours = driver_is_ours(); !ours) return ours;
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

namespace {

// Every finite animation has run its course (one that repeats for ever, a
// pulse or a spinner, never does).
constexpr const char* kAnimationsDone = R"(
  return document.getAnimations().every(
    (a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity);)";

// WebKitGTK answers the driver's snapshot after the view's next paint, and a
// window painted without compositing paints only what changed: a page at
// rest would never answer. Meanwhile a speck in a corner changes every
// frame, by one step of transparency.
constexpr const char* kPaintEveryFrame = R"(
  const speck = document.createElement('div');
  speck.style.cssText =
    'position:fixed;right:0;bottom:0;width:1px;height:1px;z-index:2147483647;pointer-events:none';
  document.body.append(speck);
  let shade = 0;
  const paint = () => {
    shade ^= 1;
    speck.style.backgroundColor = `rgba(0, 0, 0, ${shade / 255})`;
    window.__quarnSpeck.frame = requestAnimationFrame(paint);
  };
  window.__quarnSpeck = { speck, frame: requestAnimationFrame(paint) };)";

constexpr const char* kStopPainting = R"(
  const s = window.__quarnSpeck;
  if (s) {
    cancelAnimationFrame(s.frame);
    s.speck.remove();
    delete window.__quarnSpeck;
  })";

}  // namespace

::testing::AssertionResult AppWindow::screenshot(const fs::path& png) {
  // A page that keeps starting new ones (a progress bar that moves) is
  // taken as it is after a while: the picture is for people to look at.
  (void)driver_->wait_until(kAnimationsDone, 10s);
  if (!driver_->run(kPaintEveryFrame))
    return ::testing::AssertionFailure() << "no paint to take: " << driver_->last_error();
  auto encoded = driver_->screenshot();
  (void)driver_->run(kStopPainting);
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
