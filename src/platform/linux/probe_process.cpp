/*
 * Runs a program to its end and collects what it prints, under one time limit that covers both
 * reading and waiting. run_probe starts the child in its own process group with stdin from
 * /dev/null, polls both pipes and lets drain empty whichever is ready, then waits for the exit
 * once both are closed. When the limit passes it kills the whole group and reaps the child. The
 * parent has to close its write ends after the spawn, or the reads would never see the end of the
 * stream.
 */
#include "platform/probe_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/spawn_busy.hpp"

extern char** environ;

namespace quarn {

namespace {

struct ProbePipe {
  int fd[2] = {-1, -1};
  ~ProbePipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

// Reads what is there, keeping up to kProbeKeep bytes in `into`; false at
// the end of the stream or on an error.
bool drain(int fd, std::string& into) {
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // With the limit reached, room is 0 and nothing is added, but reading goes on: a child with
      // more to say would otherwise block on a full pipe.
      const std::size_t room = kProbeKeep - into.size();
      into.append(buf, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty for now but still open. This relies on a non-blocking descriptor; a blocking read
    // would hang past the limit.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

}  // namespace

Result<ProbeOutput> run_probe(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              std::chrono::milliseconds limit) {
  ProbePipe out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0)
    return fail(Error::from_errno(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child lead a new group whose id is its pid, so the kill by -pid below also
  // takes processes it started in that group.
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawned = spawn_past_busy_text(
      [&] { return posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ); });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return fail(Error::from_errno(spawned));
  out.close_end(1);
  err.close_end(1);
  ::fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err.fd[0], F_SETFL, O_NONBLOCK);

  ProbeOutput result;
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    // poll skips a negative descriptor, so a finished stream doesn't keep waking the loop.
    pollfd fds[2] = {{out_open ? out.fd[0] : -1, POLLIN, 0},
                     {err_open ? err.fd[0] : -1, POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) break;
    // Any event counts, not only POLLIN: a hang-up without data must reach drain, whose read then
    // reports the end.
    if (out_open && fds[0].revents) out_open = drain(out.fd[0], result.out);
    if (err_open && fds[1].revents) err_open = drain(err.fd[0], result.err);
  }
  // Output closed is not the same as exited; the limit still holds for the wait.
  int status = 0;
  while (!result.timed_out) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    ::usleep(2000);
  }
  if (result.timed_out) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace quarn
