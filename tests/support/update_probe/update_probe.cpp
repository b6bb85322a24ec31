// quarn-update-probe: what a test update brings in place of the program. It
// writes the arguments it was started with to "{its own path}.args", one per
// line, and what it inherited to "{its own path}.state" (the signals it was
// started with blocked and the descriptors above the standard three), then
// ends, so a test can see that the swap and the restart happened and how.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "update/version_note.hpp"

// The version the test feeds offer; tests make other versions by rewriting
// a copy's note.
QUARN_VERSION_NOTE("0.2.0");

namespace {

bool write_file(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fputs(text.c_str(), out);
  return std::fclose(out) == 0;
}

std::string inherited() {
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  int count = 0;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&blocked, sig) == 1) ++count;
  std::string out = "blocked " + std::to_string(count) + "\nfds";
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > 2 && fd != own) out += " " + std::to_string(fd);
    }
    closedir(dir);
  }
  return out + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state = inherited();
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  const std::string path(self, static_cast<std::size_t>(n));
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
  return write_file(path + ".args", args) && write_file(path + ".state", state) ? 0 : 1;
}
