// The Skins stage and the Memories viewer in the real window: WebGL draws
// the 3D player, an animated cape keeps its frames where the view has no
// animation decoder of its own, and a clip plays and seeks through the
// asset scheme.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/app_window.hpp"
#include "support/sign_in_services.hpp"
#include "support/skin_services.hpp"
#include "support/temp_dir.hpp"
#include "support/test_clip.hpp"
#include "support/test_gif.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;

// Once the boot has shown its first page.
void open_page(AppWindow& w, const std::string& page) {
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('nav[aria-label=\"Main\"]');", 60s))
      << w.log();
  w.run("window.__quarnTest.stores.NavigationStore.getState().navigate('" + page + "');");
}

TEST(SkinsWindow, TheStageDrawsAndAnAnimatedCapeKeepsItsFrames) {
  SignInServices services;
  SkinServices skins(services);
  DesktopSession desktop;
  AppWindow w(desktop, {}, {"--endpoints", write_endpoints(desktop, skins.endpoints()).string()});
  ASSERT_TRUE(w.ready());
  open_page(w, "skins");
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('.skin-canvas-wrap canvas');", 90s))
      << w.run(R"(return { page: !!document.querySelector('.skins-page'),
                          wrap: !!document.querySelector('.skin-canvas-wrap'),
                          webgl: !!document.createElement('canvas').getContext('webgl2'),
                          webgl1: !!document.createElement('canvas').getContext('webgl') };)")
             .dump()
      << w.log();
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('[data-cape-choice]');", 60s))
      << w.log();
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-skins-3d.png"));

  // Neither the web view's snapshot nor the X screen shows WebGL under Xvfb,
  // so the figure is read from the viewer's own buffer, in a frame right
  // after the viewer drew it (before the buffer is handed on and cleared),
  // until it shows (the skin comes when it comes).
  const std::string drawn_pixels = R"(
    // An unfocused window, or one nobody touched for a minute, is idle, and
    // the viewer stands still: focus it and move the pointer, and look once
    // the page has heard of it.
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new PointerEvent('pointermove'));
    if (document.documentElement.dataset.idle === 'true') return 'idle';
    const canvas = document.querySelector('.skin-canvas-wrap canvas');
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    await frame();
    await frame();
    const { drawingBufferWidth: w, drawingBufferHeight: h } = gl;
    const pixels = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let shown = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) shown++;
    return document.documentElement.dataset.idle === 'true' ? 'idle' : shown;)";
  EXPECT_TRUE(w.wait_until("const shown = await (async () => {" + drawn_pixels +
                               "})(); return typeof shown === 'number' && shown > 5000;",
                           60s))
      << "the 3D player drew too little: " << w.run(drawn_pixels).dump();

  // 120 frames of 40 ms through the page's own GIF decoder.
  const fs::path gif = desktop.dir() / "long.gif";
  write_text(gif, gif_animation(80, 60, 120, 4, [](int f, int x, int y) {
               return static_cast<std::uint8_t>((x / 10 * 7 + y / 10 * 3 + f * 5) % 128);
             }));
  EXPECT_EQ(w.run("return 'ImageDecoder' in window;"), false);
  ASSERT_TRUE(w.send_keys("input[data-cape-upload]", gif.string()));
  EXPECT_TRUE(w.wait_until(R"(
    return document.querySelector('[data-cape-choice]')?.textContent === '48 frames · not applied yet';)",
                           60s))
      << w.run("return document.querySelector('.quarn-cape-panel')?.innerText;").dump() << w.log();
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), Value::array());
}

TEST(MemoriesWindow, AClipPlaysAndSeeksThroughTheAssetScheme) {
  if (!test_clips_available()) GTEST_SKIP() << "this build has no clip writer";
  DesktopSession desktop;
  const fs::path folder = desktop.data_home() / "app.quarn.launcher" / "memories";
  fs::create_directories(folder);
  const std::string id = "20250310-120000-abcdef";
  ASSERT_TRUE(write_test_clip(folder / (id + ".mp4")));
  write_text(folder / (id + ".json"), Value{{"id", id},
                                            {"at", 1741600000000},
                                            {"instanceId", "survival-1a2b3c"},
                                            {"instanceName", "Survival"},
                                            {"gameVersion", "1.20.1"},
                                            {"loader", "vanilla"},
                                            {"world", "Home"},
                                            {"server", nullptr},
                                            {"category", "end"},
                                            {"title", "The End?"},
                                            {"description", "Entered the End."},
                                            {"advancement", "The End?"},
                                            {"spot", nullptr},
                                            {"favorite", false}}
                                          .dump(2));
  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());
  open_page(w, "memories");
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('.memory-card');", 60s)) << w.log();
  // A click that lands while the page is still settling its list is lost,
  // so the card is clicked until the viewer shows.
  ASSERT_TRUE(
      w.wait_until("if (document.querySelector('.memory-viewer video')) return true;"
                   "document.querySelector('.memory-card').click(); return false;",
                   30s))
      << w.log();
  ASSERT_TRUE(w.wait_until(
      "return document.querySelector('.memory-viewer video')?.currentTime > 0.3;", 30s))
      << w.run(
              "const v = document.querySelector('.memory-viewer video');"
              "return v && { src: v.src, error: v.error && v.error.code, state: v.readyState };")
             .dump()
      << w.log();
  auto seeked = w.run(R"(
    const v = document.querySelector('.memory-viewer video');
    await new Promise((done) => { v.onseeked = done; v.currentTime = 2; });
    // A still frame for the picture.
    v.pause();
    return v.currentTime;)");
  ASSERT_TRUE(seeked.is_number()) << seeked.dump();
  EXPECT_GE(seeked.get<double>(), 1.9);
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-memories-clip.png"));
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), Value::array());
}

}  // namespace
}  // namespace quarn::testing
