// A dialog over a busy page in the real window, painted as a machine without
// a GPU paints it: no backdrop blur. What shows through the dialog's glass
// must be too faint to read beside the dialog's own text.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/app_window.hpp"
#include "support/game_mirror.hpp"
#include "support/temp_dir.hpp"
#include "support/test_png.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;

double luminance(Pixel p) {
  auto channel = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

double contrast(Pixel a, Pixel b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool same_inside(const ScreenPicture& a, const ScreenPicture& b, ScreenRect r) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (!(a.at(x, y) == b.at(x, y))) return false;
  return true;
}

// Specks of a test colour on a grid over the page, kSpeck pixels square and
// kGrid apart, finer than the tiles the engine paints in.
constexpr int kGrid = 128;
constexpr int kSpeck = 2;

bool on_speck(int px, int py) {
  return px % kGrid < kSpeck && py % kGrid < kSpeck;
}

// The screen once it shows the page's latest frame whole: the page paints
// every speck in `mark` with whatever it changed, and the screen is read
// until every speck is there (a loaded machine brings a frame to the screen
// a tile at a time, and a tile with a speck of the new mark holds the rest
// of that frame too) and three readings in a row agree.
std::optional<ScreenPicture> screen_with(AppWindow& w, const DesktopSession& desktop,
                                         ScreenRect page, Pixel mark) {
  w.run(fmt::format(R"(
    let specks = document.getElementById('test-specks');
    if (!specks) {{
      specks = document.createElement('div');
      specks.id = 'test-specks';
      specks.style.cssText = 'position:fixed;inset:0;z-index:2147483647;pointer-events:none';
      for (let y = 0; y < innerHeight; y += {0})
        for (let x = 0; x < innerWidth; x += {0}) {{
          const speck = document.createElement('div');
          speck.style.cssText =
            `position:absolute;left:${{x}}px;top:${{y}}px;width:{1}px;height:{1}px`;
          specks.append(speck);
        }}
      document.body.append(specks);
    }}
    for (const speck of specks.children) speck.style.backgroundColor = 'rgb({2}, {3}, {4})';)",
                    kGrid, kSpeck, mark.r, mark.g, mark.b));
  auto all_marked = [&](const ScreenPicture& screen) {
    for (int py = 0; py < page.height; py += kGrid)
      for (int px = 0; px < page.width; px += kGrid)
        if (!(screen.at(page.x + px, page.y + py) == mark)) return false;
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::optional<ScreenPicture> last;
  int agreeing = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    auto screen = desktop.screenshot();
    if (screen && all_marked(*screen)) {
      agreeing = last && same_inside(*last, *screen, page) ? agreeing + 1 : 0;
      if (agreeing == 2) return screen;
      last = std::move(screen);
    }
    std::this_thread::sleep_for(250ms);
  }
  return std::nullopt;
}

// The page's part of `screen`, as a PNG in the screenshots folder, for the
// reader of a failure.
std::string kept(const ScreenPicture& screen, ScreenRect page, const std::string& name) {
  const fs::path png = screenshots_dir() / ("dialog-glass-" + name + ".png");
  fs::create_directories(png.parent_path());
  write_text(
      png, rgba_png(page.width, page.height, [&](std::uint32_t x, std::uint32_t y) {
        const Pixel p = screen.at(page.x + static_cast<int>(x), page.y + static_cast<int>(y));
        return std::uint32_t{p.r} << 24 | std::uint32_t{p.g} << 16 | std::uint32_t{p.b} << 8 | 0xFF;
      }));
  return png.string();
}

TEST(DialogGlass, WithoutBlurNothingBehindADialogCanBeRead) {
  GameMirror mirror;
  DesktopSession desktop;
  const fs::path file = write_endpoints(desktop, Value::parse(mirror.endpoints_json()));

  AppWindow w(desktop, {}, {"--endpoints", file.string()});
  ASSERT_TRUE(w.ready());
  if (w.run("return document.documentElement.dataset.render;") != "software")
    GTEST_SKIP() << "this machine paints with its GPU, with the blur";
  // Home's first-run panels, full of titles and texts; nothing moves.
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('.welcome-card');", 60s)) << w.log();
  w.run(R"(document.documentElement.dataset.motion = 'off';
           document.documentElement.dataset.ambient = 'off';
           window.__quarnTest.stores.DialogStore.getState().set({ createInstance: true });)");
  // The fades in that script runs (the page's, the dialog's) are over too:
  // they show in the layers' opacity.
  ASSERT_TRUE(w.wait_until(R"(
    const dialog = document.querySelector('.modal');
    const whole = (el) => el && getComputedStyle(el).opacity === '1';
    return !!dialog && !!dialog.querySelector('.select-trigger') &&
      !dialog.querySelector('.skeleton, .spinner, .btn-spinner') &&
      [dialog, dialog.parentElement, document.querySelector('.app')].every(whole) &&
      document.getAnimations().every(
        (a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity);)",
                           60s))
      << w.log();

  auto window = desktop.window_rect("Quarn");
  ASSERT_TRUE(window);
  const Value size = w.run("return [innerWidth, innerHeight];");
  const int edge = (window->width - size[0].get<int>()) / 2;
  const ScreenRect page{window->x + edge, window->y + edge, size[0].get<int>(), size[1].get<int>()};
  // Inside the dialog, clear of its rounded corners and rim.
  const Value box = w.run(R"(
    const r = document.querySelector('.modal').getBoundingClientRect();
    return [Math.ceil(r.left + 32), Math.ceil(r.top + 32), Math.floor(r.right - 32),
            Math.floor(r.bottom - 32)];)");

  // The dialog's glass alone over the page, then over the page with its
  // content hidden: whatever differs between the two shows through.
  w.run(R"(for (const part of document.querySelector('.modal').children)
             part.style.visibility = 'hidden';)");
  auto over_page = screen_with(w, desktop, page, {255, 0, 255});
  ASSERT_TRUE(over_page) << "the screen never showed the page's frame";
  w.run("document.querySelector('.app').style.visibility = 'hidden';");
  auto over_nothing = screen_with(w, desktop, page, {0, 255, 255});
  ASSERT_TRUE(over_nothing) << "the screen never showed the page's frame";

  double worst = 1, around = 1;
  for (int y = page.y; y < page.y + page.height; ++y)
    for (int x = page.x; x < page.x + page.width; ++x) {
      const double c = contrast(over_page->at(x, y), over_nothing->at(x, y));
      const int px = x - page.x, py = y - page.y;
      if (on_speck(px, py)) continue;
      const bool inside = px >= box[0].get<int>() && px < box[2].get<int>() &&
                          py >= box[1].get<int>() && py < box[3].get<int>();
      if (inside)
        worst = std::max(worst, c);
      else if (py > 8)
        around = std::max(around, c);
    }
  // The page behind was there to show through: it shows round the dialog.
  EXPECT_GT(around, 1.5) << "the page behind the dialog was not drawn: "
                         << kept(*over_page, page, "over-page") << " and "
                         << kept(*over_nothing, page, "over-nothing");
  // Text at 1.1 : 1 against its ground is beyond reading; the dialog's own
  // text stands at over 10 : 1 on it.
  EXPECT_LT(worst, 1.1) << "the page behind shows through the dialog at " << worst
                        << " : 1: " << kept(*over_page, page, "over-page") << " and "
                        << kept(*over_nothing, page, "over-nothing");
}

}  // namespace
}  // namespace quarn::testing
