#include "support/app_window.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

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
