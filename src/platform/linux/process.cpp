/*
 * Starts a child and hands back a ChildProcess that owns the read ends of its output and a pidfd
 * for waiting and killing. spawn_child prepares pipes, signals, arguments and environment, spawns,
 * and opens the pidfd while the pid can't have been reused. take_stdout and take_stderr pass a
 * pipe end to the caller, who reads it with read_pipe and ends it with close_pipe; ends not taken
 * are closed by the destructor. Destroying the object neither kills nor reaps the child.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/linux/pipe_ends.hpp"
#include "platform/linux/spawn_busy.hpp"
#include "platform/this_process.hpp"

extern char** environ;

namespace quarn {

namespace {

int pidfd_open(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfd_send_signal(int fd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Copies our own environment without the names the request sets, then appends the request's pairs.
// With LANG=C inherited and LANG=de_DE requested, only LANG=de_DE is passed on.
std::vector<std::string> child_environment(const SpawnRequest& request) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    // An entry without '=' gives npos here, so its whole text counts as the name.
    std::string_view name = entry.substr(0, eq);
    // The game gets the time zone the player gave, not our own pin.
    if (name == "TZ" && local_time_zone_pinned()) continue;
    bool replaced = false;
    for (const auto& [k, v] : request.env)
      if (k == name) replaced = true;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [k, v] : request.env) env.push_back(k + "=" + v);
  return env;
}

struct SpawnGuard {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnGuard() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnGuard() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess::~ChildProcess() {
  close_fd(out_);
  close_fd(err_);
  close_fd(pidfd_);
}

int ChildProcess::take_stdout() {
  return std::exchange(out_, -1);
}
int ChildProcess::take_stderr() {
  return std::exchange(err_, -1);
}

ExitCode ChildProcess::wait() {
  // The child can be reaped only once, so later calls return the stored code.
  if (reaped_) return code_;
  while (true) {
    pollfd p{pidfd_, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    siginfo_t info{};
    int w = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) break;
    reaped_ = true;
    // A death by signal is reported as shells do it: SIGKILL, number 9, gives 137.
    if (info.si_code == CLD_EXITED)
      code_ = info.si_status;
    else
      code_ = 128 + info.si_status;
    return code_;
  }
  // Waiting failed, so the code stays unknown; marking it reaped keeps later calls from trying
  // again.
  reaped_ = true;
  code_ = std::nullopt;
  return code_;
}

// Only sends the signal; wait still has to reap the child. The pidfd never comes to mean another
// process, so a late call just returns false.
bool ChildProcess::kill() {
  if (pidfd_ < 0) return false;
  return pidfd_send_signal(pidfd_, SIGKILL) == 0;
}

Result<std::unique_ptr<ChildProcess>> spawn_child(const SpawnRequest& request) {
  PipeEnds out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0)
    return fail(Error::from_errno(errno));

  SpawnGuard g;
  posix_spawn_file_actions_addopen(&g.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&g.actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&g.actions, err.fd[1], 2);
  if (!request.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&g.actions, request.working_dir.c_str());
  // Descriptors opened by other threads without close-on-exec stay ours.
  posix_spawn_file_actions_addclosefrom_np(&g.actions, 3);

  // The worker threads block or ignore signals the game must see as usual.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The action of these two can't be changed, so they stay out of the set to be reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&g.attr, &none);
  posix_spawnattr_setsigdefault(&g.attr, &all);
  // The mask and the defaults set above take effect only through these flags. The new session also
  // takes the child off our controlling terminal.
  posix_spawnattr_setflags(&g.attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text{request.program.string()};
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_text = child_environment(request);
  // The pointer arrays refer to the strings in argv_text and env_text, which must stay unchanged
  // until the spawn returns.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int spawned = spawn_past_busy_text([&] {
    return posix_spawn(&pid, request.program.c_str(), &g.actions, &g.attr, argv.data(),
                       envp.data());
  });
  if (spawned != 0) return fail(Error::from_errno(spawned));

  // The child is not reaped before this, so the descriptor names it for sure.
  int pidfd = pidfd_open(pid);
  // Without a pidfd the child could be neither waited for nor killed later, so it is ended and
  // reaped here. errno is saved first because those calls may overwrite it.
  if (pidfd < 0) {
    int e = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return fail(Error::from_errno(e));
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);

  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = static_cast<std::uint32_t>(pid);
  child->pidfd_ = pidfd;
  // The read ends move to the object; our write ends close with `out` and `err` on return, so the
  // reader sees the end once the child's copies are gone.
  child->out_ = std::exchange(out.fd[0], -1);
  child->err_ = std::exchange(err.fd[0], -1);
  return child;
}

// Gives the byte count, 0 at the end of the stream, or a negative value on an error.
long read_pipe(int fd, char* buf, std::size_t n) {
  while (true) {
    ssize_t r = ::read(fd, buf, n);
    if (r < 0 && errno == EINTR) continue;
    return static_cast<long>(r);
  }
}

void close_pipe(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace quarn
