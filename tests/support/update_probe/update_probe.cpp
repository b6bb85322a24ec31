// quarn-update-probe: what a test update brings in place of the program. It
// writes the arguments it was started with to "{its own path}.args", one per
// line, and ends, so a test can see that the swap and the restart happened.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  const std::string record = std::string(self, static_cast<std::size_t>(n)) + ".args";
  FILE* out = std::fopen(record.c_str(), "w");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 1;
}
