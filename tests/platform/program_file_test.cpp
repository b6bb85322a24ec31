/*
 * Checks the two steps of changing a running program for another: putting a new file in its place,
 * and executing a program in place of the current process. The replacement works through a
 * temporary beside the program, so the tests list the folder after each outcome to see that only
 * the expected names are left. The exec test forks first, because a successful exec never returns
 * to the test.
 */
#include "platform/program_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/minisign_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ProgramReplacement, TakesThePlaceOfTheProgramWithItsModeOrLeavesItWhole) {
  TempDir dir;
  const fs::path program = dir / "quarn";
  testing::write_text(program, "old");
  ::chmod(program.c_str(), 0750);
  testing::write_text(dir / "new", "new program");

  auto failing = ProgramReplacement::create_beside(program);
  // Two checks: that the call succeeded, and that it gave a replacement to work with.
  ASSERT_TRUE(failing && *failing);
  // The three names are `new`, `quarn` and the temporary.
  EXPECT_EQ(testing::names_in(dir.path()).size(), 3u);  // the temporary is there at once
  EXPECT_FALSE((*failing)->replace_with(dir / "missing"));
  EXPECT_EQ(testing::read_text(program), "old");
  // `failing` is still alive here, so the failed replacement itself took the temporary away.
  EXPECT_EQ(testing::names_in(dir.path()), (std::vector<std::string>{"new", "quarn"}));

  {
    auto dropped = ProgramReplacement::create_beside(program);
    ASSERT_TRUE(dropped && *dropped);
  }
  // Dropping a replacement that was never used removes its temporary too.
  EXPECT_EQ(testing::names_in(dir.path()), (std::vector<std::string>{"new", "quarn"}));

  auto replacement = ProgramReplacement::create_beside(program);
  ASSERT_TRUE(replacement && *replacement);
  ASSERT_TRUE((*replacement)->replace_with(dir / "new"));
  EXPECT_EQ(testing::read_text(program), "new program");
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // 0750 is the mode the old program had; the new one takes it over.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(testing::names_in(dir.path()), (std::vector<std::string>{"new", "quarn"}));
}

// The new program inherits neither a blocked signal nor a descriptor of ours.
TEST(ExecProgram, StartsTheProgramCleanWithTheArguments) {
  TempDir dir;
  const fs::path probe = dir / "probe";
  // The probe's results are read from files named after its own path, so a copy in the temporary
  // folder keeps them there.
  fs::copy_file(testing::update_probe_program(), probe);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &usr1, nullptr);
    (void)::open("/dev/null", O_RDONLY);  // without O_CLOEXEC
    // Returns only on failure; the exit code 100 then fails the parent's check for 0.
    Error why = exec_program(probe, {"--endpoints", "two words"});
    ::_exit(100);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing::read_text(probe.string() + ".args"), "--endpoints\ntwo words\n");
  // No signal is blocked and no descriptor is listed, though the child blocked SIGUSR1 and opened
  // /dev/null just before the exec.
  EXPECT_EQ(testing::read_text(probe.string() + ".state"), "blocked 0\nfds\n");

  // A failed exec returns its reason and leaves the calling process running, so this needs no
  // fork.
  EXPECT_EQ(exec_program(dir / "missing", {}).display(),
            "File error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quarn
