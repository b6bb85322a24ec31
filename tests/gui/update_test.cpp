// Self-update in the real window: a copy of the test-hooks quarn, pointed at
// a loopback update server, shows its version, offers the update by itself
// and, once asked, replaces its own file with the new program and starts it
// as it was started.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/app_window.hpp"
#include "support/temp_dir.hpp"
#include "support/update_feed.hpp"
#include "update/elf_check.hpp"
#include "util/hash.hpp"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;

TEST(WindowUpdate, InstallsTheOfferedUpdateOverItsCopyAndStartsIt) {
  DesktopSession desktop;
  UpdateFeedServer updates(desktop.dir() / "feed");
  const fs::path copy = desktop.dir() / "program" / "quarn";
  fs::create_directories(copy.parent_path());
  fs::copy_file(quarn_binary(), copy);
  ::chmod(copy.c_str(), 0755);

  const fs::path file = write_endpoints(desktop, Value::parse(updates.endpoints_json()));
  const std::vector<std::string> args{"--endpoints", file.string(), "--update-pubkey",
                                      updates.public_key_file().string()};

  AppWindow w(desktop, {}, args, copy.string());
  ASSERT_TRUE(w.ready());
  // Once booted, so the boot's first page doesn't take over.
  ASSERT_TRUE(w.wait_until("return !!document.querySelector('nav[aria-label=\"Main\"]');", 60s))
      << w.log();
  w.run(
      "window.__quarnTest.stores.NavigationStore.getState().navigate('settings', "
      "{ section: 'about' });");
  EXPECT_TRUE(w.wait_until("return document.body.innerText.includes('Version 0.1.9');", 60s))
      << w.log();

  // The schedule's first check finds 0.2.0 and opens the dialog by itself.
  ASSERT_TRUE(w.wait_until(
      "return !!document.querySelector('[role=dialog]')?.innerText.includes('Quarn 0.2.0 is "
      "ready');",
      60s))
      << w.log();
  EXPECT_TRUE(w.screenshot(screenshots_dir() / "window-update-dialog.png"));
  EXPECT_EQ(w.run("return window.__quarnTest.policyViolations;"), Value::array());

  w.run_unanswered(R"(
    const b = [...document.querySelectorAll('[role=dialog] button')].find(
      (b) => b.textContent.trim() === 'Update & restart');
    b.click();)");
  // The new program records how it was started, then ends.
  EXPECT_EQ(w.process().wait_for(60s), 0) << w.log();
  EXPECT_EQ(sha256_hex(read_text(copy)), sha256_hex(updates.program_bytes()));
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(read_text(copy.string() + ".args"),
            "--automation\n" + args[0] + "\n" + args[1] + "\n" + args[2] + "\n" + args[3] + "\n");
  // Nothing of the window's came along: no blocked signal, no descriptor.
  EXPECT_EQ(read_text(copy.string() + ".state"), "blocked 0\nfds\n");
  EXPECT_EQ(names_in(copy.parent_path()),
            (std::vector<std::string>{"quarn", "quarn.args", "quarn.state"}));
}

// The updater of the running program takes a download only when it carries
// the version offered: the build writes the program's own into it.
TEST(WindowUpdate, TheProgramCarriesItsVersion) {
  auto version = program_version(quarn_binary());
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, std::optional<std::string>(QUARN_VERSION));
}

}  // namespace
}  // namespace quarn::testing
