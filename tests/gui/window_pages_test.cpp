// Every page in the real window at its default size, with an instance and
// loopback services: WebKitGTK lays some things out apart from Chromium, so
// the boxes a player would see cut are measured here, in the engine the
// player gets, and each page is kept as a picture to look at.

#include <gtest/gtest.h>

#include "support/app_window.hpp"
#include "support/game_mirror.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;

// What the page shows once what it reads has come; the same marks as the
// browser walk's, for a player who is not signed in.
struct Shown {
  const char* page;
  const char* ready;  // a script that is true once the page is whole
};

constexpr Shown kPages[] = {
    {"home", "return !!document.querySelector('.page.home .hero-switch');"},
    {"library", "return !!document.querySelector('.instance-card-name');"},
    {"memories", "return document.body.innerText.includes('No memories yet');"},
    {"discover", "return !!document.querySelector('.result-card:not(.result-card--placeholder)');"},
    {"servers", "return !!document.querySelector('.servers-hero-name');"},
    {"skins", "return !!document.querySelector('.skins-page');"},
    {"performance", "return !!document.querySelector('.hw-card .hw-value');"},
    {"settings", "return !!document.querySelector('.settings-panel h2');"},
};

// The boxes a player would see cut: anything wider than the window, the
// window controls outside it, and a line of text whose box clips its own
// glyphs (a scroll height past the client height on an element that hides
// its overflow on one line).
constexpr const char* kCutBoxes = R"(
  const out = [];
  const width = window.innerWidth;
  if (document.scrollingElement.scrollWidth > width)
    out.push('page scrolls sideways: ' + document.scrollingElement.scrollWidth);
  for (const b of document.querySelectorAll('.win-btn')) {
    const r = b.getBoundingClientRect();
    if (r.right > width || r.left < 0) out.push('window control outside: ' + b.getAttribute('aria-label'));
  }
  for (const el of document.querySelectorAll('.truncate')) {
    if (el.clientHeight === 0) continue;
    if (el.scrollHeight > el.clientHeight + 1)
      out.push('cut glyphs: ' + el.className + ' "' + el.textContent.slice(0, 40) + '" '
               + el.scrollHeight + '>' + el.clientHeight);
  }
  return out;)";

TEST(WindowPages, EveryPageFitsTheDefaultWindowInTheRealEngine) {
  GameMirror mirror;
  ModrinthService modrinth;
  modrinth.add_project("sodium", "Sodium");
  DesktopSession desktop;
  Value endpoints = Value::parse(mirror.endpoints_json());
  endpoints.update(Value::parse(modrinth.endpoints_json()));
  const fs::path file = write_endpoints(desktop, std::move(endpoints));

  AppWindow w(desktop, {}, {"--endpoints", file.string()});
  ASSERT_TRUE(w.ready());
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('nav[aria-label=\"Main\"]');", 60s))
      << w.log();
  w.run(R"(await window.__quarnTest.invoke('create_instance',
             { req: { name: 'Walkabout', gameVersion: '1.20.1', loader: 'vanilla' } });)");
  // The page that lists it is the next one: the old one carries a mark.
  w.run_unanswered("window.__beforeReload = true; location.reload();");
  ASSERT_TRUE(w.wait_until(R"(return !window.__beforeReload && !!window.__quarnTest &&
                                  !!document.querySelector('nav[aria-label="Main"]');)",
                           60s))
      << w.log();
  EXPECT_EQ(w.run("return [window.innerWidth, window.innerHeight];"), (Value{1320, 820}));

  for (const Shown& s : kPages) {
    w.run(std::string("window.__quarnTest.stores.NavigationStore.getState().navigate('") + s.page +
          "');");
    ASSERT_TRUE(w.wait_until(s.ready, 60s)) << s.page << "\n" << w.log();
    EXPECT_TRUE(w.screenshot(screenshots_dir() / (std::string("window-page-") + s.page + ".png")));
    EXPECT_EQ(w.run(kCutBoxes), Value::array()) << s.page;
  }

  w.run(R"(const id = (await window.__quarnTest.invoke('list_instances'))[0].id;
           window.__quarnTest.stores.NavigationStore.getState().navigate('instance', { id });)");
  ASSERT_TRUE(
      w.wait_until("return !!document.querySelector('[role=tab][aria-selected=true]');", 60s))
      << w.log();
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-page-instance.png"));
  EXPECT_EQ(w.run(kCutBoxes), Value::array()) << "instance";
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), Value::array());
}

}  // namespace
}  // namespace quarn::testing
