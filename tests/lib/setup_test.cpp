/*
 * Runs setup_app on a temporary data folder with a headless shell, and checks what it makes of the
 * settings file, the clips cache and the folders it grants, then how handle_exit ends a run.
 * XDG_DATA_HOME leads setup to that folder, so it is set before each test body. Calls to other
 * parts of the program go through the shared neighbours() table, where tests put their own
 * functions before calling run().
 */
#include "lib/setup.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/neighbours.hpp"
#include "state/settings_store.hpp"
#include "platform/headless_shell.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string at once, because the pointer from getenv need not survive
    // the setenv that follows.
    old_xdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
  }
  void TearDown() override {
    // The replacements refer to locals of a test body that has ended by now, so they must not stay
    // in the shared table for the next test.
    neighbours() = Neighbours{};
    // A variable that was not set is remembered as an empty string, so it is removed again instead
    // of being left set to nothing.
    if (old_xdg_.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
  }
  fs::path data() const { return tmp / "xdg" / "app.quarn.launcher"; }
  Result<std::shared_ptr<AppState>> run() { return setup_app(app); }

  testing::TempDir tmp;
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  // Takes a copy of shell, which must therefore be declared first; the tests read the grants back
  // through that same object.
  AppHandle app{shell, std::make_shared<Runtime>()};
  std::string old_xdg_;
};

TEST_F(Setup, FreshStartUsesDefaultsAndWritesNothing) {
  bool presence_started = false;
  neighbours().spawn_presence_loop = [&](std::shared_ptr<AppState> s) { presence_started = s != nullptr; };
  auto state = run();
  ASSERT_TRUE(state) << state.error().display();
  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_EQ((*state)->data_dir, data());
  EXPECT_EQ(clone_settings(**state), default_settings());
  EXPECT_TRUE(presence_started);
  auto granted = shell->granted();
  EXPECT_NE(std::find(granted.begin(), granted.end(), data()), granted.end());
}

TEST_F(Setup, LoadsAndClampsWithoutRewriting) {
  // The blur of 100 is limited to 60 in memory only: reading a file is no reason to write it, so
  // the stored 100 stays.
  write_text(data() / "settings.json", R"({"blur": 100, "theme": "light"})");
  auto state = run();
  ASSERT_TRUE(state);
  EXPECT_EQ(clone_settings(**state).blur, 60u);
  EXPECT_EQ(clone_settings(**state).theme, "light");
  EXPECT_EQ(read_text(data() / "settings.json"), R"({"blur": 100, "theme": "light"})");
}

TEST_F(Setup, BrokenFileGivesDefaultsAndIsKeptAside) {
  // The first text is a whole object with stray characters after it, the second is cut short. Even
  // the readable light theme in the first must not be used, so both end with the default dark one.
  for (const char* text : {R"({"theme": "light"} x)", R"({"theme": )"}) {
    // Each round starts with an empty folder, or the copy kept from the first text would be
    // counted in the second.
    fs::remove_all(data());
    write_text(data() / "settings.json", text);
    auto state = run();
    ASSERT_TRUE(state);
    EXPECT_EQ(clone_settings(**state).theme, "dark");
    EXPECT_EQ(read_text(data() / "settings.json"), text);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(data()))
      if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) {
        ++copies;
        EXPECT_EQ(read_text(e.path()), text);
      }
    EXPECT_EQ(copies, 1);
  }
}

TEST_F(Setup, BuiltInClientIdIsCleared) {
  const std::string builtin = "00000000-1111-2222-3333-444444444444";
  neighbours().default_msa_client_id = [&] { return builtin; };
  // The id is padded with spaces and must still be recognised as the built-in one. Clearing it is
  // a change worth saving, so the file is rewritten, and the limited blur of 60 goes with it.
  write_text(data() / "settings.json", R"({"msaClientId": "  )" + builtin + R"(  ", "blur": 100})");
  auto state = run();
  ASSERT_TRUE(state);
  EXPECT_FALSE(clone_settings(**state).msa_client_id);
  auto stored = json::Value::parse(read_text(data() / "settings.json"));
  EXPECT_TRUE(stored["msaClientId"].is_null());
  EXPECT_EQ(stored["blur"], 60);

  // Another case or a blank id is the player's own: nothing is written.
  for (std::string other : {std::string("00000000-1111-2222-3333-44444444444A"), std::string("  ")}) {
    std::string upper = other;
    write_text(data() / "settings.json", R"({"msaClientId": ")" + upper + R"("})");
    auto again = run();
    ASSERT_TRUE(again);
    EXPECT_EQ(clone_settings(**again).msa_client_id, upper);
    EXPECT_EQ(read_text(data() / "settings.json"), R"({"msaClientId": ")" + upper + R"("})");
  }
}

TEST_F(Setup, DataFolderTakenByAFileFails) {
  // A plain file sits where the data folder belongs, so the folder cannot be made and setup must
  // return an error instead of a state.
  write_text(data(), "not a folder");
  auto state = run();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().display().rfind("File error: ", 0), 0u);
}

TEST_F(Setup, ClipsCacheIsEmptiedAndInstanceFoldersGranted) {
  write_text(data() / "cache" / "clips" / "a.mp4", "x");
  // Square brackets mean something in path patterns, so the grant has to carry this name exactly
  // as it is.
  const fs::path own = tmp / "own [1]";
  neighbours().instance_game_dirs = [&](const AppState&) {
    // Blank and relative entries must be dropped, since only absolute folders may be granted.
    return std::vector<std::string>{own.string(), "   ", "", "relative/dir"};
  };
  auto state = run();
  ASSERT_TRUE(state);
  // The clips folder itself goes, not just its content, while the cache folder around it stays.
  EXPECT_FALSE(fs::exists(data() / "cache" / "clips"));
  EXPECT_TRUE(fs::exists(data() / "cache"));
  auto granted = shell->granted();
  EXPECT_NE(std::find(granted.begin(), granted.end(), own), granted.end());
  for (const auto& g : granted) EXPECT_TRUE(g.is_absolute()) << g;
}

TEST_F(Setup, ExitClearsPresenceWithinItsDeadline) {
  auto state = run();
  ASSERT_TRUE(state);
  handle_exit(nullptr);  // no state: nothing to do
  std::atomic<bool> cleared{false};
  neighbours().clear_presence = [&](AppState&, std::chrono::milliseconds deadline) {
    // The wait is five times what the function was given, yet handle_exit must return within 1.5
    // seconds: it has to keep the deadline itself and not rely on the clear to do so.
    std::this_thread::sleep_for(deadline * 5);  // a clear that ignores its deadline
    cleared = true;
  };
  auto start = std::chrono::steady_clock::now();
  handle_exit(*state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  neighbours().clear_presence = [&](AppState&, std::chrono::milliseconds) { cleared = true; };
  handle_exit(*state);
  EXPECT_TRUE(cleared);
}

}  // namespace
}  // namespace quarn
