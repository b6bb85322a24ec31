// The real window under a desktop of the test's own, driven through
// WebKitWebDriver: the page, its policy, the edge around it, the bridge, the
// asset protocol, the hand-over to the running copy and the exit.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "support/app_window.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "ui/app_config.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every pixel of the band `edge` wide just inside `window` is `colour`. The
// screen is read again until it is (half a minute at most): a resize
// repaints the frame a little after the page learns its new size.
::testing::AssertionResult edge_painted(const DesktopSession& desktop, ScreenRect window, int edge,
                                        Pixel colour) {
  std::string wrong;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  do {
    auto screen = desktop.screenshot();
    if (!screen) return ::testing::AssertionFailure() << "the screen could not be read";
    if (window.x < 0 || window.y < 0 || window.x + window.width > screen->width() ||
        window.y + window.height > screen->height())
      return ::testing::AssertionFailure() << "the window is not wholly on the screen";
    int off = 0, band = 0;
    wrong.clear();
    for (int y = window.y; y < window.y + window.height; ++y)
      for (int x = window.x; x < window.x + window.width; ++x) {
        if (x >= window.x + edge && x < window.x + window.width - edge && y >= window.y + edge &&
            y < window.y + window.height - edge)
          continue;
        ++band;
        const Pixel p = screen->at(x, y);
        if (p == colour || off++) continue;
        wrong = fmt::format("the first at ({}, {}) is rgb({}, {}, {})", x, y, p.r, p.g, p.b);
      }
    if (!off) return ::testing::AssertionSuccess();
    wrong = fmt::format("{} of the edge's {} pixels are not rgb({}, {}, {}); {}", off, band,
                        colour.r, colour.g, colour.b, wrong);
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return ::testing::AssertionFailure() << wrong;
}

TEST(Window, TheStartPageComesFromTheEmbeddedTableUnderItsPolicy) {
  DesktopSession desktop;
  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());

  auto page = w.run(R"(
    return { url: location.href, title: document.title, lang: document.documentElement.lang,
             theme: document.documentElement.dataset.theme,
             width: innerWidth, height: innerHeight,
             centre: [screenX + innerWidth / 2, screenY + innerHeight / 2],
             background: getComputedStyle(document.body).backgroundColor };)");
  EXPECT_EQ(page["url"], "quarn://localhost/");
  EXPECT_EQ(page["title"], "Quarn");
  EXPECT_EQ(page["lang"], "en");
  EXPECT_EQ(page["theme"], "dark");
  EXPECT_EQ(page["width"], 1320);
  EXPECT_EQ(page["height"], 820);
  // Centred on the 1600 x 1000 screen (give or take the frame's edges).
  EXPECT_NEAR(page["centre"][0].get<double>(), 800, 12);
  EXPECT_NEAR(page["centre"][1].get<double>(), 500, 12);
  // The inline style ran: the nonce it carries is the one its policy names.
  EXPECT_EQ(page["background"], "rgb(5, 6, 11)");

  // What the window asks of the window manager: no frame of its own, and no
  // smaller than 1000 x 660 (plus the edges GTK draws itself).
  const fs::path hints = desktop.dir() / "hints.txt";
  ChildProcess xprop({"xprop", "-name", "Quarn", "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"},
                     desktop.env(), hints);
  ASSERT_EQ(xprop.wait_for(20s), 0);
  const std::string told = read_text(hints);
  int min_w = 0, min_h = 0;
  auto at = told.find("minimum size: ");
  ASSERT_NE(at, std::string::npos) << told;
  ASSERT_EQ(std::sscanf(told.c_str() + at, "minimum size: %d by %d", &min_w, &min_h), 2) << told;
  EXPECT_GE(min_w, 1000);
  EXPECT_LE(min_w, 1020);
  EXPECT_GE(min_h, 660);
  EXPECT_LE(min_h, 680);
  EXPECT_NE(told.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0,"), std::string::npos) << told;

  // The class the desktop entry names as StartupWMClass, and the icon a
  // taskbar shows: the program's own PNGs (GTK takes the 32 and the 128 of
  // them), though it isn't installed here.
  const fs::path identity = desktop.dir() / "identity.txt";
  ChildProcess who({"xprop", "-name", "Quarn", "WM_CLASS", "_NET_WM_ICON"}, desktop.env(),
                   identity);
  ASSERT_EQ(who.wait_for(20s), 0);
  const std::string named = read_text(identity);
  EXPECT_NE(named.find("WM_CLASS(STRING) = \"app.quarn.launcher\", \"app.quarn.launcher\""),
            std::string::npos)
      << named.substr(0, 200);
  std::vector<int> icon_sizes;
  for (auto icon = named.find("Icon ("); icon != std::string::npos;
       icon = named.find("Icon (", icon + 1)) {
    int w = 0, h = 0;
    if (std::sscanf(named.c_str() + icon, "Icon (%d x %d)", &w, &h) == 2 && w == h)
      icon_sizes.push_back(w);
  }
  std::sort(icon_sizes.begin(), icon_sizes.end());
  const std::vector<int> ours{32, 128};
  EXPECT_TRUE(std::includes(icon_sizes.begin(), icon_sizes.end(), ours.begin(), ours.end()))
      << ::testing::PrintToString(icon_sizes) << " " << named.substr(0, 200);

  auto policy = w.run(R"(
    const load = async () => {
      const r = await fetch('/index.html');
      return { policy: r.headers.get('content-security-policy'), type: r.headers.get('content-type'),
               text: await r.text() };
    };
    const a = await load(), b = await load();
    const nonce = (p) => (p.match(/'nonce-(\d+)'/) || [])[1];
    const script = await fetch((document.querySelector('script[src]')).src);
    return { a: a.policy, b: b.policy, type: a.type, nonceA: nonce(a.policy), nonceB: nonce(b.policy),
             inPage: a.text.includes(`nonce="${nonce(a.policy)}"`),
             scriptPolicy: script.headers.get('content-security-policy'),
             scriptType: script.headers.get('content-type') };)");
  ASSERT_TRUE(policy["a"].is_string()) << policy.dump();
  const std::string a = policy["a"];
  EXPECT_TRUE(a.starts_with(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-"))
      << a;
  EXPECT_NE(a.find("img-src 'self' data: blob: asset: https://"), std::string::npos) << a;
  EXPECT_TRUE(policy["nonceA"].is_string());
  EXPECT_NE(policy["nonceA"], policy["nonceB"]);
  EXPECT_TRUE(policy["inPage"].get<bool>());
  EXPECT_EQ(policy["type"], "text/html");
  EXPECT_TRUE(policy["scriptPolicy"].is_null());
  EXPECT_EQ(policy["scriptType"], "text/javascript");

  // What the policy keeps out: a style without the nonce, and the network.
  auto refused = w.run(R"(
    let violations = 0;
    document.addEventListener('securitypolicyviolation', () => violations++);
    const s = document.createElement('style');
    s.textContent = 'body { color: rgb(1, 2, 3) }';
    document.head.append(s);
    const fetched = await fetch('https://example.org/').then(() => 'fetched', () => 'refused');
    // The reports are queued apart from what they refused.
    for (let t = 0; t < 400 && violations < 2; t++) await new Promise((r) => setTimeout(r, 50));
    return { color: getComputedStyle(document.body).color, fetched, violations };)");
  EXPECT_NE(refused["color"], "rgb(1, 2, 3)");
  EXPECT_EQ(refused["fetched"], "refused");
  EXPECT_GE(refused["violations"].get<int>(), 2);

  // Nothing but the app's own pages is ever shown in the window.
  w.run_unanswered("location.assign('https://example.org/'); return null;");
  EXPECT_TRUE(wait_until([&] {
    return w.log().find("quarn: refused to show https://example.org/") != std::string::npos;
  })) << w.log();
  EXPECT_EQ(w.run("return location.href;"), "quarn://localhost/");
}

TEST(Window, TheFramelessEdgeIsPaintedInTheWindowsBackgroundAndStillResizesIt) {
  // No compositor runs on the test's desktop, which is where GTK paints the
  // edge it keeps for resizing as a solid frame in the theme's colours.
  DesktopSession desktop;
  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());
  const Rgba bg = WindowConfig{}.background;
  const Pixel background{bg.r, bg.g, bg.b};

  auto rect = desktop.window_rect("Quarn");
  ASSERT_TRUE(rect);
  auto page = w.run("return [innerWidth, innerHeight];");
  const int edge = (rect->width - page[0].get<int>()) / 2;
  ASSERT_GE(edge, 1) << "no edge left to resize by";
  EXPECT_EQ(rect->height - page[1].get<int>(), 2 * edge);
  EXPECT_TRUE(edge_painted(desktop, *rect, edge, background));

  const struct {
    const char* side;
    int dx, dy;
  } drags[] = {{"right", 120, 0}, {"bottom", 0, 60}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.side);
    const int from_x = d.dx ? rect->x + rect->width - 1 - edge / 2 : rect->x + rect->width / 2;
    const int from_y = d.dy ? rect->y + rect->height - 1 - edge / 2 : rect->y + rect->height / 2;
    const ScreenRect before = *rect;
    ASSERT_TRUE(desktop.drag(from_x, from_y, from_x + d.dx, from_y + d.dy, [&] {
      const auto now = desktop.window_rect("Quarn");
      return now && (now->width != before.width || now->height != before.height);
    }));
    const int width = rect->width + d.dx, height = rect->height + d.dy;
    EXPECT_TRUE(w.wait_until(fmt::format("return innerWidth === {} && innerHeight === {};",
                                         width - 2 * edge, height - 2 * edge),
                             60s))
        << w.run("return [innerWidth, innerHeight];").dump();
    rect = desktop.window_rect("Quarn");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, width);
    EXPECT_EQ(rect->height, height);
    EXPECT_TRUE(edge_painted(desktop, *rect, edge, background));
  }
}

TEST(Window, OnAScreenSmallerThanTheDefaultTheWindowStartsAtTheLargestSizeThatFitsCentred) {
  // No window manager: what the program asks for is what the screen shows.
  const WindowConfig config;
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1280, 720}}) {
    SCOPED_TRACE(fmt::format("{} x {}", width, height));
    DesktopSession desktop(
        {.window_manager = false, .screen = fmt::format("{}x{}x24", width, height)});
    AppWindow w(desktop);
    ASSERT_TRUE(w.ready());
    auto rect = desktop.window_rect("Quarn");
    ASSERT_TRUE(rect);
    auto page = w.run("return [innerWidth, innerHeight];");
    const int edges = rect->width - page[0].get<int>();
    EXPECT_EQ(rect->height - page[1].get<int>(), edges);
    // Wholly on the screen, as large as fits, centred.
    EXPECT_GE(rect->x, 0);
    EXPECT_GE(rect->y, 0);
    EXPECT_LE(rect->x + rect->width, width);
    EXPECT_LE(rect->y + rect->height, height);
    EXPECT_EQ(page[0], std::min(config.width, width - edges));
    EXPECT_EQ(page[1], std::min(config.height, height - edges));
    EXPECT_NEAR(rect->x + rect->width / 2.0, width / 2.0, 1);
    EXPECT_NEAR(rect->y + rect->height / 2.0, height / 2.0, 1);
  }
}

TEST(Window, PortsTakenBeforeTheWindowAndItsDriverBindThemAreLeftToTheirOwners) {
  // On a loaded machine other tests bind ports all the time: here one holds
  // each port picked for the window's inspector and for its driver.
  const auto refuse = [](const RawRequest&) { return RawReply::text(404, "not a driver"); };
  RawHttpServer inspector_owner(refuse), driver_owner(refuse);
  DesktopSession desktop;
  AppWindow w(desktop, {}, {}, {},
              {.inspector = inspector_owner.port(), .driver = driver_owner.port()});
  ASSERT_TRUE(w.ready());
  EXPECT_EQ(w.run("return typeof window.__quarnTest.appWindow;"), "object");
  EXPECT_EQ(inspector_owner.request_count(), 0u);
  EXPECT_EQ(driver_owner.request_count(), 0u);
}

TEST(Window, CommandsAndEventsRoundTripThroughTheBridge) {
  DesktopSession desktop;
  // The asset protocol's folders: the app data folder is granted at setup.
  const fs::path data = desktop.data_home() / "app.quarn.launcher";
  const fs::path outside = desktop.dir() / "outside";
  fs::create_directories(data / "media");
  fs::create_directories(outside);
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="7" height="5"/>)";
  write_text(data / "media" / "pic one.svg", svg);
  write_text(outside / "other.svg", svg);
  fs::create_symlink(outside / "other.svg", data / "media" / "escape.svg");

  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());

  auto replies = w.run(R"(
    const q = window.__quarnTest;
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }));
    const settings = await q.invoke('get_settings');
    return {
      keys: Object.keys(settings).slice(0, 3),
      error: await settle(q.invoke('save_settings', {})),
      unknown: await settle(q.invoke('no_such_command')),
      echo: await settle(q.invoke('test_async_echo', { value: { list: [1, 'two', null] } })),
      version: await q.appVersion(),
    };)");
  EXPECT_EQ(replies["keys"], (json::Value{"theme", "accent", "glassIntensity"}));
  EXPECT_EQ(replies["error"]["err"],
            "invalid args `settings` for command `save_settings`: command save_settings missing "
            "required key settings");
  EXPECT_EQ(replies["unknown"]["err"], "Command no_such_command not found");
  EXPECT_EQ(replies["echo"]["ok"], (json::Value{{"list", {1, "two", nullptr}}}));
  EXPECT_EQ(replies["version"], "0.1.9");
  // The same version reaches WebDriver through the automation session.
  EXPECT_EQ(w.driver_capabilities().value("browserName", ""), "Quarn");
  EXPECT_EQ(w.driver_capabilities().value("browserVersion", ""), QUARN_VERSION);

  // Events sent from a worker thread arrive whole and in order.
  auto events = w.run(R"(
    const q = window.__quarnTest;
    const got = [];
    const stop = await q.listen('test://tick', (e) => got.push([e.event, e.payload]));
    await q.invoke('test_emit', { event: 'test://tick', payloads: Array.from({ length: 50 }, (_, i) => ({ i })) });
    for (let t = 0; t < 400 && got.length < 50; t++) await new Promise((r) => setTimeout(r, 50));
    stop();
    return got;)");
  ASSERT_EQ(events.size(), 50u) << events.dump();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(events[i], (json::Value{"test://tick", {{"i", i}}}));

  // The web view's zoom, as the UI scale setting sets it.
  auto zoomed = w.run(R"(
    const q = window.__quarnTest;
    await q.setZoom(1.25);
    for (let t = 0; t < 200 && innerWidth !== 1056; t++) await new Promise((r) => setTimeout(r, 50));
    const width = innerWidth;
    await q.setZoom(1);
    for (let t = 0; t < 200 && innerWidth !== 1320; t++) await new Promise((r) => setTimeout(r, 50));
    return [width, innerWidth];)");
  EXPECT_EQ(zoomed, (json::Value{1056, 1320}));

  // The window's own event, after a shell operation.
  auto maximized = w.run(R"(
    const q = window.__quarnTest;
    const seen = [];
    const stop = await q.appWindow.onResized((e) => seen.push(e.payload));
    await q.appWindow.toggleMaximize();
    for (let t = 0; t < 400 && !seen.some((s) => s.maximized); t++) await new Promise((r) => setTimeout(r, 50));
    stop();
    return { event: seen.find((s) => s.maximized) || null, now: await q.appWindow.isMaximized() };)");
  ASSERT_TRUE(maximized["event"].is_object()) << maximized.dump();
  EXPECT_GT(maximized["event"]["width"].get<int>(), 1320);
  EXPECT_TRUE(maximized["now"].get<bool>());

  // Local files through the asset protocol: only inside the granted folders.
  auto images = w.run(R"(
    const q = window.__quarnTest;
    const load = (path) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve('refused');
      img.src = q.assetProtocolUrl(path);
    });
    return [await load()" +
                      json::Value((data / "media" / "pic one.svg").string()).dump() + R"(),
            await load()" +
                      json::Value((outside / "other.svg").string()).dump() + R"(),
            await load()" +
                      json::Value((data / "media" / "escape.svg").string()).dump() + R"()];)");
  EXPECT_EQ(images, (json::Value{7, "refused", "refused"}));
}

TEST(Window, ASecondStartHandsOverToTheRunningWindow) {
  DesktopSession desktop;
  AppWindow w(desktop);
  ASSERT_TRUE(w.ready());
  w.run("await window.__quarnTest.appWindow.minimize();");
  ASSERT_TRUE(w.wait_until("return await window.__quarnTest.appWindow.isMinimized();"));

  // The second start finds the first through the shared runtime folder; its
  // own data folder stays untouched.
  TempDir second_data;
  ChildProcess second({quarn_binary(), "--some-argument", "/a/file.zip"},
                      joined(desktop.env(), {"XDG_DATA_HOME=" + second_data.path().string()}),
                      desktop.dir() / "second.log");
  EXPECT_EQ(second.wait_for(60s), 0);
  EXPECT_TRUE(fs::is_empty(second_data.path()));

  EXPECT_TRUE(w.wait_until(R"(
    const win = window.__quarnTest.appWindow;
    return !(await win.isMinimized()) && (await win.isFocused());)"))
      << w.log();
  EXPECT_TRUE(w.process().wait_for(0ms) == std::nullopt) << "the first window ended";
}

TEST(Window, ClosingEndsTheProgramAfterAtMostAboutASecondOfPresenceClearing) {
  DesktopSession desktop;
  AppWindow w(desktop, {"QUARN_TEST_BLOCK_PRESENCE_CLEAR=1"});
  ASSERT_TRUE(w.ready());
  w.run("localStorage.setItem('quarn.probe', 'kept');");
  const auto start = std::chrono::steady_clock::now();
  w.run_unanswered("await window.__quarnTest.appWindow.close();");
  auto status = w.process().wait_for(60s);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 0) << w.log();
  // The clear was waited for (its deadline is a second), and no longer: the
  // hook keeps it from ever finishing, so without the deadline there is no exit.
  // The rest of the teardown has room for a loaded machine.
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 15s);

  // The web view's storage lives on in the app data folder.
  AppWindow again(desktop);
  ASSERT_TRUE(again.ready());
  EXPECT_EQ(again.run("return localStorage.getItem('quarn.probe');"), "kept");
}

}  // namespace
}  // namespace quarn::testing
