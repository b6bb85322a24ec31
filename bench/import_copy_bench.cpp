// The import's file copy of a 2 GB instance of 10,000 files with real
// contents (cp keeps holes, so sparse files would flatter it), against
// `cp -r` of the same folder in the same run, each after a sync and into a
// fresh target (best and median of several rounds). Goal: within 1.1×.
//
//   import_copy_bench [--files 10000] [--mb 2048] [--rounds 3] [--keep]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "importer/import_copy.hpp"
#include "shell/headless_shell.hpp"
#include "tasks/task.hpp"

namespace fs = std::filesystem;
using namespace quarn;

namespace {

// Bytes that don't compress or repeat, so no layer below can take a short
// cut.
void write_random(const fs::path& file, std::size_t size, std::uint64_t& state) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 14);
  while (size > 0) {
    for (auto& w : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      w = state;
    }
    const std::size_t n = std::min(size, block.size() * sizeof(std::uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    size -= n;
  }
}

// A hundredth of the files carry most of the bytes (worlds' region files,
// big mods); the rest are configs, small mods and packs.
std::uint64_t make_instance(const fs::path& game, int files, std::uint64_t total) {
  const int big = std::max(1, files / 100);
  const std::uint64_t small_share = total / 10;
  const std::uint64_t small_size = small_share / static_cast<std::uint64_t>(files - big);
  const std::uint64_t big_size = (total - small_share) / static_cast<std::uint64_t>(big);
  std::uint64_t state = 0x9E3779B97F4A7C15ull, written = 0;
  for (int i = 0; i < files; ++i) {
    const bool is_big = i < big;
    const fs::path file = is_big
                              ? game / "saves/World/region" / ("r." + std::to_string(i) + ".0.mca")
                              : game / (i % 3 == 0 ? "mods" : "config") /
                                    ("d" + std::to_string(i % 50)) / ("f" + std::to_string(i));
    const std::uint64_t size = is_big ? big_size : small_size / 2 + (i * 7919) % small_size;
    write_random(file, size, state);
    written += size;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 10'000, rounds = 3;
  std::uint64_t mb = 2048;
  bool keep = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--files" && k + 1 < argc)
      files = std::max(2, std::atoi(argv[++k]));
    else if (a == "--mb" && k + 1 < argc)
      mb = std::max(1, std::atoi(argv[++k]));
    else if (a == "--rounds" && k + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++k]));
    else if (a == "--keep")
      keep = true;
  }
  char tmpl[] = "/tmp/quarn-import-copy-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path source = dir / "source";
  auto t = bench::Clock::now();
  const std::uint64_t bytes = make_instance(source, files, mb << 20);
  std::printf("instance of %d files, %.0f MiB, made in %.0f ms\n", files,
              static_cast<double>(bytes) / (1 << 20), bench::ms_since(t));

  TaskRegistry registry;
  registry.set_app(AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()});
  std::vector<double> ours, cp;
  for (int r = 0; r < rounds; ++r) {
    fs::remove_all(dir / "ours");
    fs::remove_all(dir / "cp");
    bench::run_program({"sync"});
    TaskHandle task = start_task(registry, "copy", "Importing", std::nullopt);
    t = bench::Clock::now();
    if (!import_copy_worker(source, dir / "ours", CopyFilter{}, task)) return 1;
    ours.push_back(bench::ms_since(t));
    finish_task(task);
    bench::run_program({"sync"});
    t = bench::Clock::now();
    bench::run_program({"cp", "-r", source.string(), (dir / "cp").string()});
    cp.push_back(bench::ms_since(t));
  }
  std::sort(ours.begin(), ours.end());
  std::sort(cp.begin(), cp.end());
  const double ours_median = ours[ours.size() / 2], cp_median = cp[cp.size() / 2];
  const double mib = static_cast<double>(bytes) / (1 << 20);
  std::printf("import copy: best %.0f ms, median %.0f ms (%.0f MiB/s)\n", ours.front(), ours_median,
              mib / (ours_median / 1000));
  std::printf("cp -r:       best %.0f ms, median %.0f ms (%.0f MiB/s)\n", cp.front(), cp_median,
              mib / (cp_median / 1000));
  std::printf("ratio (median): %.2f (goal at most 1.1)\n", ours_median / cp_median);
  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
