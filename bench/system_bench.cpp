// Storage and system-information benchmark.
//  1. storage_info's measuring over a generated tree of about 50,000 files in
//     the seven folders, warm, against `du -sb` of the same seven folders in
//     the same run (median and best of several rounds each).
//  2. system_info's collection, warm (after the first call has named the
//     display adapters): median and worst of many calls.
//
//   system_bench [--files N] [--rounds R] [--keep]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"
#include "system/storage_info.hpp"
#include "system/system_info.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Shares of the files per folder, roughly as a player's data folder holds
// them: many small asset objects and library jars, instances with their
// worlds and configs, a few big versions and backups.
struct Share {
  const char* folder;
  int percent;
  int per_dir;
};
constexpr Share kShares[] = {{"instances", 40, 40}, {"libraries", 20, 8}, {"assets", 30, 200},
                             {"versions", 1, 2},    {"runtimes", 6, 30},  {"cache", 2, 50},
                             {"backups", 1, 10}};

void make_tree(const fs::path& data, int files) {
  for (const auto& s : kShares) {
    const int count = files * s.percent / 100;
    for (int i = 0; i < count; ++i) {
      const fs::path dir = data / s.folder / ("d" + std::to_string(i / s.per_dir / 16)) /
                           ("e" + std::to_string(i / s.per_dir));
      if (i % s.per_dir == 0) fs::create_directories(dir);
      std::ofstream(dir / ("f" + std::to_string(i))) << std::string(100 + i % 3000, 'x');
    }
  }
}

double time_du(const fs::path& data) {
  std::vector<std::string> args{"du", "-sb"};
  for (const auto& s : kShares) args.push_back((data / s.folder).string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const auto t = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "du", &fa, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = ms_since(t);
  posix_spawn_file_actions_destroy(&fa);
  return ms;
}

void bench_storage(AppState& state, int files, int rounds) {
  const auto t = Clock::now();
  make_tree(state.data_dir, files);
  std::printf("tree of %d files made in %.0f ms\n", files, ms_since(t));

  // Warm both, so neither pays for reading the folders from the disk.
  auto first =
      state.app_handle.runtime->run_blocking([&] { return measure_storage(folders(state)); });
  time_du(state.data_dir);
  std::vector<double> ours, du;
  for (int r = 0; r < rounds; ++r) {
    const auto s = Clock::now();
    auto measured =
        state.app_handle.runtime->run_blocking([&] { return measure_storage(folders(state)); });
    if (!measured) std::exit(1);
    ours.push_back(ms_since(s));
    du.push_back(time_du(state.data_dir));
  }
  std::printf("storage_info: median %.1f ms, best %.1f ms  (%s)\n", median(ours),
              *std::min_element(ours.begin(), ours.end()), json::text_of(*first).c_str());
  std::printf("du -sb:       median %.1f ms, best %.1f ms\n", median(du),
              *std::min_element(du.begin(), du.end()));
  std::printf("ratio (median): %.2f\n", median(ours) / median(du));
}

void bench_system_info(int calls) {
  auto t = Clock::now();
  const SystemInfo first = collect_system_info();
  std::printf("system_info first call: %.1f ms (%zu adapters)\n", ms_since(t), first.gpus.size());
  std::vector<double> warm;
  for (int i = 0; i < calls; ++i) {
    t = Clock::now();
    collect_system_info();
    warm.push_back(ms_since(t));
  }
  std::printf("system_info warm: median %.2f ms, worst %.2f ms over %d calls\n", median(warm),
              *std::max_element(warm.begin(), warm.end()), calls);
  std::printf("  %s\n", json::text_of(first).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int files = 50'000, rounds = 9;
  bool keep = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--files" && k + 1 < argc)
      files = std::atoi(argv[++k]);
    else if (a == "--rounds" && k + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++k]));
    else if (a == "--keep")
      keep = true;
  }
  char tmpl[] = "/tmp/quarn-system-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;

  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()};
  state->data_dir = dir / "data";
  state->settings.reset(default_settings());

  bench_storage(*state, files, rounds);
  bench_system_info(200);

  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
