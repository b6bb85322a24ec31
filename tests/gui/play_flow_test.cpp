// A new player's first round in the real window, against loopback services:
// sign in from the account menu, create an instance in the new-instance
// dialog and watch it install, play it, and read the crash report when the
// (fake) game dies. The desktop has a keyring, as a real one would.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/app_window.hpp"
#include "support/fake_game.hpp"
#include "support/game_mirror.hpp"
#include "support/sign_in_services.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;

// Clicks the first button whose accessible name (its label, else its text)
// is `name`, or that starts with it when `prefix`.
std::string click(const std::string& name, bool prefix = false) {
  return "const want = " + Value(name).dump() + ";" + R"(
    const named = (b) => (b.getAttribute('aria-label') || b.textContent || '').trim();
    const b = [...document.querySelectorAll('button')].find((b) =>
      )" +
         (prefix ? "named(b).startsWith(want)" : "named(b) === want") + R"( && !b.disabled);
    if (!b) return false;
    b.click();
    return true;)";
}

std::string shows(const std::string& text) {
  return "return document.body.innerText.includes(" + Value(text).dump() + ");";
}

TEST(WindowFlow, ANewPlayerSignsInCreatesAnInstancePlaysAndSeesTheCrash) {
  SignInServices services;
  // No skin address: only https pictures pass the page's policy.
  services.answer(
      kProfilePath, 200,
      std::string(R"({"id":")") + kProfileId + R"(","name":"Steve","skins":[],"capes":[]})");
  GameMirror mirror;
  mirror.replace_client("1.20.1", read_text(fake_game_jar()), "FakeGame");
  // Slow enough for the install's progress to show on the home screen.
  mirror.set_delay("/v1/objects/1.20.1/", 2500);

  DesktopSession desktop;
  Value endpoints = Value::parse(services.endpoints_json());
  endpoints.update(Value::parse(mirror.endpoints_json()));
  const fs::path file = write_endpoints(desktop, std::move(endpoints));

  // The desktop's Secret Service, where the sealed account store keeps its key.
  auto keyring_env = desktop.env();
  for (const char* name : {"XDG_DATA_HOME=", "XDG_RUNTIME_DIR="})
    keyring_env.push_back(name + (desktop.dir() / "keyring").string());
  fs::create_directories(desktop.dir() / "keyring");
  ChildProcess keyring(
      {"sh", "-c", "printf quarn-test | gnome-keyring-daemon --unlock --components=secrets"},
      keyring_env, desktop.dir() / "keyring.log");
  ASSERT_EQ(keyring.wait_for(30s), 0) << read_text(desktop.dir() / "keyring.log");

  AppWindow w(desktop, {}, {"--endpoints", file.string()});
  ASSERT_TRUE(w.ready());
  ASSERT_TRUE(w.wait_until(shows("Let's get you playing."), 60s)) << w.log();

  // Sign in: the account menu, the device code, and the player once the
  // services say yes (they do at the first poll).
  ASSERT_TRUE(w.wait_until(click("Sign in"), 60s));
  ASSERT_TRUE(w.wait_until(click("Sign in with Microsoft"), 60s));
  ASSERT_TRUE(w.wait_until(shows("ABCD-EFGH"), 60s)) << w.log();
  ASSERT_TRUE(w.wait_until(
      "return !!document.querySelector('button[aria-label=\"Account: Steve\"]');", 60s))
      << w.log();

  // Create & install from the new-instance dialog: the newest release,
  // vanilla, under its default name.
  ASSERT_TRUE(w.wait_until(click("Custom setup", true), 60s));
  ASSERT_TRUE(w.wait_until(shows("New instance"), 60s));
  ASSERT_TRUE(w.wait_until(click("Vanilla"), 60s));
  // The install's progress reaches the page as task updates; what the
  // screen shows of them is transient, so the page keeps a record.
  w.run(R"(window.__taskUpdates = [];
    await window.__quarnTest.listen('task://update', (e) => window.__taskUpdates.push(e.payload));)");
  // Enabled once the version list has come and the newest release is chosen.
  ASSERT_TRUE(w.wait_until(click("Create & install"), 60s)) << w.log();
  w.wait_until("return !!document.querySelector('.hero-progress');", 10s);
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-installing.png"));
  auto made = w.run("return await window.__quarnTest.invoke('list_instances');");
  ASSERT_EQ(made.size(), 1u) << made.dump();
  EXPECT_EQ(made[0]["name"], "Minecraft 1.20.1");
  ASSERT_TRUE(w.wait_until("return (await window.__quarnTest.invoke('get_instance', {id: " +
                               made[0]["id"].dump() + "})).installedVersion === '1.20.1';",
                           120s))
      << w.log();
  ASSERT_TRUE(w.wait_until(
      "return window.__taskUpdates.some((t) => t.kind === 'install' && t.state === 'done');", 60s));
  auto updates = w.run("return window.__taskUpdates.filter((t) => t.kind === 'install');");
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.front()["state"], "running") << updates.dump();

  // The game is the fake one: it prints, and once the page has shown it
  // running, writes a crash report and dies.
  const fs::path script = desktop.dir() / "game-script.txt";
  const fs::path crash_now = desktop.dir() / "crash-now";
  write_text(script,
             "out Hello from the fake game\nwaitfile " + crash_now.string() + "\ncrash\nexit 1\n");
  Value inst =
      w.run("return await window.__quarnTest.invoke('get_instance', {id: " + made[0]["id"].dump() +
            "});");
  inst["javaPath"] = java_executable().string();
  inst["jvmArgs"] = "-Dfake.script=" + script.string();
  w.run("return await window.__quarnTest.invoke('update_instance', {instance: " + inst.dump() +
        "});");

  ASSERT_TRUE(w.wait_until(click("Home"), 60s));
  ASSERT_TRUE(
      w.wait_until("const b = document.querySelector('.play-btn:not(.play-btn--busy)'); if (!b) "
                   "return false; b.click(); return true;",
                   30s));
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('.play-btn--running');", 60s))
      << w.log();
  write_text(crash_now, "");
  ASSERT_TRUE(w.wait_until(shows("Minecraft 1.20.1 crashed"), 60s)) << w.log();
  ASSERT_TRUE(w.wait_until(shows("boom"), 60s));
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-crash.png"));
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), Value::array());
}

}  // namespace
}  // namespace quarn::testing
