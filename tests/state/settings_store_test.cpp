/*
 * Checks that the settings record held in memory and the settings.json under the data folder
 * change together: a store that succeeds updates both, one that fails leaves both as they were.
 * Each test builds its own Fixture over a temporary folder and reaches the store functions through
 * folders(*f.state). The write failures are real ones from the file system, not mocks. The
 * remaining tests cover parallel updates, the change event and the choice of game data folder.
 */
#include "state/settings_store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "commands/contexts.hpp"
#include "shell/headless_shell.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Nothing here creates data_dir, so the first store of a test must cope with a folder that is not
// there yet. dir is declared first and so destroyed last, after the state that points into it.
struct Fixture {
  TempDir dir;
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  std::unique_ptr<AppState> state = std::make_unique<AppState>();

  Fixture() {
    state->data_dir = dir / "data";
    state->app_handle.shell = shell;
    state->settings.reset(default_settings());
  }
  std::filesystem::path file() const { return state->data_dir / "settings.json"; }
};

TEST(StoreSettings, WritesTheFileThenHoldsTheRecord) {
  Fixture f;
  Settings s = clone_settings(folders(*f.state));
  s.theme = "light";
  ASSERT_TRUE(store_settings(folders(*f.state), s));
  EXPECT_EQ(clone_settings(folders(*f.state)), s);
  EXPECT_EQ(read_text(f.file()), settings_file_text(s));
  // Storing alone announces nothing; the event comes from emit_settings_changed, which the caller
  // runs separately.
  EXPECT_TRUE(f.shell->events().empty());
}

TEST(StoreSettings, UnwritableFolderKeepsTheHeldRecord) {
  Fixture f;
  write_text(f.dir / "plain-file", "x");
  // A path that runs through a regular file can't be created whatever the user's rights, so this
  // fails for root too, where permission bits would not.
  f.state->data_dir = f.dir / "plain-file" / "data";
  const Settings before = clone_settings(folders(*f.state));
  Settings s = before;
  s.theme = "light";
  auto stored = store_settings(folders(*f.state), s);
  ASSERT_FALSE(stored);
  EXPECT_TRUE(stored.error().is(ErrorKind::Io));
  EXPECT_EQ(clone_settings(folders(*f.state)), before);

  // The callback does run its edit here or not at all; either way active_account must not reach
  // the held record when the write fails.
  auto updated = update_settings(folders(*f.state), [](Settings& s) { s.active_account = "a"; });
  ASSERT_FALSE(updated);
  EXPECT_EQ(clone_settings(folders(*f.state)), before);
}

TEST(StoreSettings, FailedWriteLeavesThePreviousFileText) {
  Fixture f;
  Settings first = clone_settings(folders(*f.state));
  first.accent = "first";
  ASSERT_TRUE(store_settings(folders(*f.state), first));
  const std::string before = read_text(f.file());

  // A file size limit makes the write itself fail halfway, with the old file
  // in place.
  struct sigaction ignore {
  }, old_action{};
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
  // EFBIG, which the store can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit drops. The hard one stays, so an unprivileged process can raise the soft
  // one again afterwards.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  Settings second = first;
  second.accent = "second";
  auto stored = store_settings(folders(*f.state), second);
  // The limit and the signal action belong to the whole process, so both are restored before the
  // first ASSERT, which could return early and leave them to later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  ASSERT_FALSE(stored);
  EXPECT_TRUE(stored.error().is(ErrorKind::Io));
  EXPECT_EQ(read_text(f.file()), before);
  EXPECT_EQ(clone_settings(folders(*f.state)), first);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.state->data_dir))
    ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST(UpdateSettings, ConcurrentWritersNeverLoseEachOthersChanges) {
  Fixture f;
  using Slot = std::optional<std::string> Settings::*;
  // One field per thread: if two updates started from the same old record, the later store would
  // put back the other thread's earlier value.
  const std::vector<Slot> slots = {&Settings::game_data_dir, &Settings::default_version,
                                   &Settings::msa_client_id, &Settings::active_account,
                                   &Settings::selected_instance};
  constexpr int kRounds = 4;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // i is copied because the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        auto stored = update_settings(folders(*f.state), [&](Settings& s) {
          s.*slots[i] = "w" + std::to_string(i) + "-" + std::to_string(round);
        });
        // A failed ASSERT returns from this lambda only, ending this thread's rounds but not the
        // test.
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored).*slots[i], "w" + std::to_string(i) + "-" + std::to_string(round));
      }
    });
  }
  for (auto& t : threads) t.join();

  const Settings held = clone_settings(folders(*f.state));
  // Each field must hold its own thread's last round, such as "w0-3" for the first.
  for (std::size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(held.*slots[i], "w" + std::to_string(i) + "-" + std::to_string(kRounds - 1));
  // This fails if writers could replace the file in one order and the held record in another.
  EXPECT_EQ(read_text(f.file()), settings_file_text(held));
}

TEST(EmitSettingsChanged, SendsTheCompactRecord) {
  Fixture f;
  Settings s = clone_settings(folders(*f.state));
  s.active_account = "abc";
  ASSERT_TRUE(emit_settings_changed(f.state->app_handle, s));
  auto events = f.shell->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "settings://changed");
  EXPECT_EQ(events[0].payload, json::text_of(s));

  EXPECT_FALSE(emit_settings_changed(AppHandle{}, s));
}

TEST(GameDataDir, TrimmedSettingOrTheAppDataFolder) {
  const std::filesystem::path data = "/home/u/.local/share/quarn";
  // Only the ends are trimmed, and not just of ASCII blanks; the inner space of "relative dir"
  // stays, and that path is not joined to the data folder. A blank setting counts as none.
  const std::pair<std::optional<std::string>, std::filesystem::path> cases[] = {
      {"  D:/Games/mc  ", "D:/Games/mc"},
      {"\xE3\x80\x80/srv/games\t", "/srv/games"},
      {"/", "/"},
      {"relative dir", "relative dir"},
      {"   ", data},
      {"", data},
      {std::nullopt, data},
  };
  for (const auto& [setting, expected] : cases) {
    Settings s;
    s.game_data_dir = setting;
    EXPECT_EQ(game_data_dir_of(s, data), expected) << setting.value_or("(none)");
  }

  Fixture f;
  EXPECT_EQ(game_data_dir(folders(*f.state)), f.state->data_dir);
  ASSERT_TRUE(
      update_settings(folders(*f.state), [](Settings& s) { s.game_data_dir = " /mnt/mc "; }));
  EXPECT_EQ(game_data_dir(folders(*f.state)), "/mnt/mc");
}

}  // namespace
}  // namespace quarn
