/*
 * Starts real child processes and checks what reaches them, how they end and what a failed start
 * reports. `fake_game` builds a request for a scripted Java program, and its script makes it
 * print, exit or wait. What that program saw of its arguments, folder and environment is read back
 * from the working folder, while `drain` collects its output from the pipes.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "support/fake_game.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::TempDir;

// Reads until `read_pipe` gives 0 or less, then closes `fd`, so the caller must not use the
// descriptor afterwards.
std::string drain(int fd) {
  std::string all;
  char buf[4096];
  long n;
  while ((n = read_pipe(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  close_pipe(fd);
  return all;
}

// The script and the working folder both lie in `dir`, which has to stay while the child uses
// them. Game arguments follow the class name, since Java hands those to the program.
SpawnRequest fake_game(const TempDir& dir, const std::vector<std::string>& script,
                       std::vector<std::string> game_args = {}) {
  SpawnRequest r;
  r.program = testing::java_executable();
  r.args = {testing::fake_game_script(dir / "script.txt", script), "-cp",
            testing::fake_game_jar().string(), "FakeGame"};
  r.args.insert(r.args.end(), game_args.begin(), game_args.end());
  r.working_dir = dir.path();
  return r;
}

TEST(Process, StartsWithArgumentsFolderEnvironmentAndCapturedOutput) {
  TempDir dir;
  auto req =
      fake_game(dir, {"out to stdout", "err to stderr", "exit 3"}, {"two words", "", "$HOME;|&"});
  req.env = {{"QUARN_LAUNCHER", "quarn-launcher/test"}, {"HOME", "/nowhere"}};
  auto child = spawn_child(req);
  ASSERT_TRUE(child) << child.error().display();
  std::string out, err;
  // Both pipes are read at the same time: read in turn, a child that filled the second would block
  // and never close the first. The join comes before `err` is looked at.
  std::thread t([&] { err = drain((*child)->take_stderr()); });
  out = drain((*child)->take_stdout());
  t.join();
  EXPECT_EQ((*child)->wait(), 3);
  EXPECT_EQ(out, "to stdout\n");
  EXPECT_EQ(err, "to stderr\n");

  auto cap = testing::read_fake_game_capture(dir.path());
  // A shell in between would have split the first argument and expanded the last.
  EXPECT_EQ(cap["args"], json::Value({"two words", "", "$HOME;|&"}));
  EXPECT_EQ(cap["cwd"], std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(cap["env"]["QUARN_LAUNCHER"], "quarn-launcher/test");
  EXPECT_EQ(cap["env"]["HOME"], "/nowhere");
  EXPECT_TRUE(cap["env"].contains("PATH"));  // the rest is inherited
  EXPECT_EQ(cap["stdin"], -1);               // standard input is empty
}

TEST(Process, KillEndsWithSignalCodeAndChildHasOwnSession) {
  TempDir dir;
  auto child = spawn_child(fake_game(dir, {"waitstop"}));
  ASSERT_TRUE(child);
  pid_t pid = static_cast<pid_t>((*child)->pid());
  // A session's id is the pid of its leader, so the child leads a session of its own.
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_TRUE((*child)->kill());
  // SIGKILL is 9, so the code is 137.
  EXPECT_EQ((*child)->wait(), 128 + SIGKILL);
  EXPECT_EQ((*child)->wait(), 128 + SIGKILL);  // the same answer again
  EXPECT_FALSE((*child)->kill());              // reaped: nothing left to signal
}

TEST(Process, ChildOutlivesItsHandle) {
  TempDir dir;
  auto child = spawn_child(fake_game(dir, {"waitstop"}));
  ASSERT_TRUE(child);
  pid_t pid = static_cast<pid_t>((*child)->pid());
  child->reset();
  // Signal 0 sends nothing and only asks whether the pid is still there.
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
}

TEST(Process, ProgramThatCannotStartGivesTheSystemReason) {
  TempDir dir;
  // Written without an execute bit, so the system refuses to run it.
  testing::write_text(dir / "not-executable", "#!/bin/sh\n");
  struct Case {
    std::filesystem::path program;
    std::string reason;
  } cases[] = {{dir / "missing", "No such file or directory"},
               {dir / "not-executable", "Permission denied"}};
  for (const auto& c : cases) {
    SpawnRequest r;
    r.program = c.program;
    r.working_dir = dir.path();
    auto child = spawn_child(r);
    // The failure has to come from `spawn_child` itself, not from a child that starts and then
    // exits.
    ASSERT_FALSE(child) << c.program;
    EXPECT_NE(child.error().detail().find(c.reason), std::string::npos) << child.error().detail();
  }
}

}  // namespace
}  // namespace quarn
