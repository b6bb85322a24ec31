// The real window boots to the home screen under its policy, and the
// test-hooks build's --endpoints switch points it at loopback services.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/graphics.hpp"
#include "support/app_window.hpp"
#include "support/game_mirror.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Beside the browser tests' pictures: the build tree's screenshots folder.
TEST(WindowSmoke, BootReachesTheHomeScreenWithoutAPolicyViolation) {
  DesktopSession desktop;
  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());
  ASSERT_TRUE(w.wait_until(R"(
    const nav = document.querySelector('nav[aria-label="Main"]');
    return !!nav && document.body.innerText.includes("Let's get you playing.");)",
                           60s))
      << w.log();
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-home.png"));
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), json::Value::array());
  // A machine without a GPU paints without compositing, and the page knows
  // it from its first frame on.
  EXPECT_EQ(w.run("return document.documentElement.dataset.render ?? null;"),
            gpu_rendering_available() ? json::Value() : json::Value("software"));
}

TEST(WindowSmoke, EndpointsFileSendsTheWindowToLoopbackServices) {
  GameMirror mirror;
  DesktopSession desktop;
  const fs::path file = desktop.dir() / "endpoints.json";
  write_text(file, mirror.endpoints_json());
  AppWindow w(desktop, {}, {"--endpoints", file.string()});
  ASSERT_TRUE(w.ready());
  auto versions = w.run(R"(
    const list = await window.__quarnTest.invoke('list_game_versions');
    return list.map((v) => v.id);)");
  EXPECT_NE(std::find(versions.begin(), versions.end(), "1.20.1"), versions.end())
      << versions.dump();
  EXPECT_GE(mirror.hits(GameMirror::kManifest), 1u);
}

TEST(WindowSmoke, AnEndpointsFileThatCannotBeReadEndsTheStart) {
  DesktopSession desktop;
  ChildProcess quarn({quarn_binary(), "--endpoints", (desktop.dir() / "missing.json").string()},
                     desktop.env(), desktop.dir() / "quarn.log");
  EXPECT_EQ(quarn.wait_for(30s), 101);
  EXPECT_NE(read_text(desktop.dir() / "quarn.log").find("error while running Quarn: File error: "),
            std::string::npos);
}

}  // namespace
}  // namespace quarn::testing
