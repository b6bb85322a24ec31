#include "app/setup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/client_id.hpp"
#include "capture/clip_recorder.hpp"
#include "commands/contexts.hpp"
#include "importer/modrinth_app.hpp"
#include "instances/record.hpp"
#include "platform/temporaries.hpp"
#include "presence/presence_state.hpp"
#include "shell/headless_shell.hpp"
#include "state/settings_store.hpp"
#include "support/fake_discord.hpp"
#include "support/file_stamps.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    keep("XDG_DATA_HOME", tmp / "xdg");
    // The presence loop looks for Discord here.
    fs::create_directories(tmp / "run");
    keep("XDG_RUNTIME_DIR", tmp / "run");
  }
  void TearDown() override {
    presence_stop->store(true);
    for (const auto& state : states_) state->presence->wake();
    for (const auto& [name, value] : old_env_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  fs::path data() const { return tmp / "xdg" / "app.quarn.launcher"; }
  Result<std::shared_ptr<AppState>> run() {
    SetupOptions options;
    options.presence_stop = presence_stop;
    auto wired = setup_app(app, options);
    if (!wired) return fail(wired.error());
    states_.push_back(wired->state);
    EXPECT_TRUE(wired->commands && wired->commands->find("get_settings"));
    return wired->state;
  }
  void keep(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    old_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  // An instance record in the game data folder whose own game folder is
  // `game_dir` as stored.
  void instance_with_game_dir(const std::string& id, const std::string& game_dir) {
    Instance i = instance_default();
    i.id = id;
    i.game_dir = game_dir;
    write_text(data() / "instances" / id / "instance.json", instance_file_text(i));
  }

  testing::TempDir tmp;
  std::shared_ptr<std::atomic<bool>> presence_stop = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::shared_ptr<AppState>> states_;
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  AppHandle app{shell, std::make_shared<Runtime>()};
  std::vector<std::pair<std::string, std::optional<std::string>>> old_env_;
};

TEST_F(Setup, FreshStartUsesDefaultsWritesNothingAndStartsThePresence) {
  testing::FakeDiscord discord(tmp / "run", 0, testing::FakeDiscord::Mode::Ready);
  auto state = run();
  ASSERT_TRUE(state) << state.error().display();
  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_EQ((*state)->data_dir, data());
  EXPECT_EQ(clone_settings(folders(**state)), default_settings());
  EXPECT_TRUE(discord.wait_requests(1));
  auto granted = shell->granted();
  EXPECT_NE(std::find(granted.begin(), granted.end(), data()), granted.end());
}

TEST_F(Setup, LoadsAndClampsWithoutRewriting) {
  write_text(data() / "settings.json", R"({"blur": 100, "theme": "light"})");
  auto state = run();
  ASSERT_TRUE(state);
  EXPECT_EQ(clone_settings(folders(**state)).blur, 60u);
  EXPECT_EQ(clone_settings(folders(**state)).theme, "light");
  EXPECT_EQ(read_text(data() / "settings.json"), R"({"blur": 100, "theme": "light"})");
}

TEST_F(Setup, BrokenFileGivesDefaultsAndIsKeptAside) {
  for (const char* text : {R"({"theme": "light"} x)", R"({"theme": )"}) {
    fs::remove_all(data());
    write_text(data() / "settings.json", text);
    auto state = run();
    ASSERT_TRUE(state);
    EXPECT_EQ(clone_settings(folders(**state)).theme, "dark");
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
  const std::string builtin = default_msa_client_id();
  write_text(data() / "settings.json", R"({"msaClientId": "  )" + builtin + R"(  ", "blur": 100})");
  auto state = run();
  ASSERT_TRUE(state);
  EXPECT_FALSE(clone_settings(folders(**state)).msa_client_id);
  auto stored = json::Value::parse(read_text(data() / "settings.json"));
  EXPECT_TRUE(stored["msaClientId"].is_null());
  EXPECT_EQ(stored["blur"], 60);

  // Another case or a blank id is the player's own: nothing is written.
  std::string upper_case = builtin;
  for (char& c : upper_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper_case, builtin);
  for (std::string other : {upper_case, std::string("  ")}) {
    std::string upper = other;
    write_text(data() / "settings.json", R"({"msaClientId": ")" + upper + R"("})");
    auto again = run();
    ASSERT_TRUE(again);
    EXPECT_EQ(clone_settings(folders(**again)).msa_client_id, upper);
    EXPECT_EQ(read_text(data() / "settings.json"), R"({"msaClientId": ")" + upper + R"("})");
  }
}

TEST_F(Setup, DataFolderTakenByAFileFails) {
  write_text(data(), "not a folder");
  auto state = run();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().display().rfind("File error: ", 0), 0u);
}

// A start while another copy of the program (the window, or quarn-invoke
// beside it) records a game leaves that recording alone; only the folders
// of recorders that are gone go.
TEST_F(Setup, OnlyTheClipFoldersOfRecordersThatAreGoneGo) {
  const fs::path clips = data() / "cache" / "clips";
  const std::string lock(kRecorderLock);
  write_text(clips / "recording-100" / "segment-1.mp4", "x");
  auto held = HeldLock::take(clips / "recording-100" / lock, LockFile::Create);
  ASSERT_TRUE(held && *held);
  write_text(clips / "killed-200" / "segment-1.mp4", "x");
  ASSERT_TRUE(HeldLock::take(clips / "killed-200" / lock, LockFile::Create));
  write_text(clips / "older-build-300" / "segment-1.mp4", "x");  // from before the lock
  for (const char* name : {"recording-100", "killed-200", "older-build-300"}) {
    ASSERT_TRUE(testing::age_file(clips / name));
    if (fs::exists(clips / name / lock)) {
      ASSERT_TRUE(testing::age_file(clips / name / lock));
    }
  }
  ASSERT_TRUE(run());
  EXPECT_TRUE(fs::exists(clips / "recording-100" / "segment-1.mp4"));
  EXPECT_FALSE(fs::exists(clips / "killed-200"));
  EXPECT_FALSE(fs::exists(clips / "older-build-300"));
}

// Each scan killed while it read another launcher's database left its
// private copy in the temporary folder; a start removes those, but not the
// copy of a scan still at work in another copy of the program.
TEST_F(Setup, TheDatabaseCopiesOfKilledScansGo) {
  fs::create_directories(tmp / "t");
  keep("TMPDIR", tmp / "t");
  auto at_work = PrivateTempDir::make(kAppDbCopyPrefix);
  ASSERT_TRUE(at_work);
  write_text(tmp / "t" / "quarn-app-db-Zx81Qa" / "app.db", "a copy");
  for (const fs::path& p : {at_work->path(), tmp / "t" / "quarn-app-db-Zx81Qa"})
    ASSERT_TRUE(testing::age_file(p));
  ASSERT_TRUE(run());
  EXPECT_FALSE(fs::exists(tmp / "t" / "quarn-app-db-Zx81Qa"));
  EXPECT_TRUE(fs::exists(at_work->path()));
}

TEST_F(Setup, MissingClipsCacheIsNoFailureAndInstanceFoldersAreGranted) {
  const fs::path own = tmp / "own [1]";
  instance_with_game_dir("a", own.string());
  instance_with_game_dir("b", "   ");
  instance_with_game_dir("c", "");
  instance_with_game_dir("d", "relative/dir");
  auto state = run();
  ASSERT_TRUE(state);
  auto granted = shell->granted();
  EXPECT_NE(std::find(granted.begin(), granted.end(), own), granted.end());
  for (const auto& g : granted) EXPECT_TRUE(g.is_absolute()) << g;
}

TEST_F(Setup, ExitClearsThePresenceWithinItsDeadline) {
  testing::FakeDiscord discord(tmp / "run", 0, testing::FakeDiscord::Mode::Ready);
  auto state = run();
  ASSERT_TRUE(state);
  ASSERT_TRUE(discord.wait_requests(1));  // the launcher's own status
  // The loop holds the connection over its whole exchange; once it lets go
  // the slot holds the connection and the loop waits out its idle time, so
  // the exit's clear meets a free slot, however busy the machine.
  ASSERT_TRUE((*state)->presence->connection.copy());
  handle_exit(nullptr);  // no state: nothing to do
  handle_exit(*state);
  ASSERT_TRUE(discord.wait_requests(2));
  EXPECT_TRUE(discord.requests()[1]["args"]["activity"].is_null());

  // An exchange with Discord that never ends holds the exit for no longer
  // than the clear's deadline.
  std::promise<void> taken;
  std::thread busy([&] {
    (*state)->presence->connection.with_locked([&](auto&) {
      taken.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    });
  });
  taken.get_future().wait();
  auto start = std::chrono::steady_clock::now();
  handle_exit(*state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  busy.join();
}

}  // namespace
}  // namespace quarn
