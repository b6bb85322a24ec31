// The importer's automatic scan over a home folder of 60 instances of other
// launchers (Prism Launcher, CurseForge, ATLauncher; 30,000 files, the large
// ones sparse), warm, against `du -sb` of the same 60 game folders in the
// same run (best and median of several rounds each). Goal: within 1.3×.
//
//   import_scan_bench [--instances 60] [--files-per 500] [--rounds 9] [--keep]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "commands/contexts.hpp"
#include "importer/scan.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"

namespace fs = std::filesystem;
using namespace quarn;

namespace {

// Creates the parent folders itself, so callers can name any depth below the game folder. A sparse
// file gets its full length but almost no disk blocks, which keeps tens of GiB of apparent size
// cheap to lay out.
void write_file(const fs::path& file, std::size_t size, bool sparse) {
  fs::create_directories(file.parent_path());
  if (sparse) {
    // resize_file needs an existing file, so an empty one is made and closed first; growing it
    // then leaves a hole that reads as zeros.
    std::ofstream(file).close();
    fs::resize_file(file, size);
    return;
  }
  std::ofstream(file, std::ios::binary) << std::string(size, 'x');
}

// One game folder of `files` files: mods (a few big and sparse), a world of
// region files (sparse), configs, resource packs and the options.
void make_game(const fs::path& game, int files, int seed) {
  for (int i = 0; i < files; ++i) {
    // Each run of ten indices gives two mods, three region files, four configs and one resource
    // pack. With 500 files that is 13 mods of 8 MiB (i = 0, 40, ... 480), 150 regions of 4 MiB and
    // 50 packs of 1 MiB: 754 MiB of sparse length per game, about 44 GiB over 60 games.
    const int kind = i % 10;
    if (kind < 2)
      write_file(game / "mods" / ("mod" + std::to_string(i) + ".jar"),
                 i % 40 == 0 ? 8 << 20 : 20'000 + (i * 37 + seed) % 60'000, i % 40 == 0);
    else if (kind < 5)
      write_file(game / "saves/World/region" / ("r." + std::to_string(i) + ".0.mca"), 4 << 20,
                 true);
    else if (kind < 9)
      write_file(
          game / "config" / ("c" + std::to_string(i % 7)) / ("f" + std::to_string(i) + ".toml"),
          200 + i % 3000, false);
    else
      write_file(game / "resourcepacks" / ("p" + std::to_string(i) + ".zip"), 1 << 20, true);
  }
  // These two come on top of `files`, so a game asked for 500 files holds 502.
  write_file(game / "options.txt", 4000, false);
  write_file(game / "saves/World/level.dat", 2000, false);
}

// Returns the game folders, not the instance folders, because du is later given exactly these
// paths.
std::vector<fs::path> make_home(const fs::path& home, int instances, int files) {
  std::vector<fs::path> games;
  const fs::path prism = home / ".local/share/PrismLauncher/instances";
  const fs::path curse = home / "curseforge/minecraft/Instances";
  const fs::path atl = home / ".local/share/ATLauncher/instances";
  for (int n = 0; n < instances; ++n) {
    const std::string name = "inst" + std::to_string(n);
    fs::path game;
    // Even n go to Prism, odd n not divisible by 3 to CurseForge, and odd multiples of 3 to
    // ATLauncher. Sixty instances split 30, 20 and 10.
    if (n % 2 == 0) {
      const fs::path folder = prism / name;
      fs::create_directories(folder);
      std::ofstream(folder / "instance.cfg") << "InstanceType=OneSix\nname=" << name << "\n";
      std::ofstream(folder / "mmc-pack.json")
          << R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},)"
          << R"({"uid":"net.fabricmc.fabric-loader","version":"0.15.3"}]})";
      // Here the game sits one level below the two metadata files, so du doesn't count them; in
      // the other two layouts the metadata file lies inside the game folder. make_game creates
      // this folder with its first file.
      game = folder / ".minecraft";
    } else if (n % 3 != 0) {
      game = curse / name;
      fs::create_directories(game);
      std::ofstream(game / "minecraftinstance.json")
          << R"({"name":")" << name
          << R"(","gameVersion":"1.20.1","baseModLoader":{"name":"forge-47.2.0"}})";
    } else {
      game = atl / name;
      fs::create_directories(game);
      std::ofstream(game / "instance.json")
          << R"({"id":"1.20.1","launcher":{"name":")" << name
          << R"(","loaderVersion":{"type":"Fabric","version":"0.15.3"}}})";
    }
    make_game(game, files, n);
    games.push_back(game);
  }
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  int instances = 60, files_per = 500, rounds = 9;
  bool keep = false;
  // Counts are raised to at least 1, so `--rounds 0` or a non-number runs one round. Unknown
  // arguments are ignored.
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--instances" && k + 1 < argc)
      instances = std::max(1, std::atoi(argv[++k]));
    else if (a == "--files-per" && k + 1 < argc)
      files_per = std::max(1, std::atoi(argv[++k]));
    else if (a == "--rounds" && k + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++k]));
    else if (a == "--keep")
      keep = true;
  }
  char tmpl[] = "/tmp/quarn-import-scan-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  // mkdtemp fills in the X's of tmpl in place, so the path is taken only after it succeeds.
  const fs::path dir = tmpl;
  const fs::path home = dir / "home";
  auto t = bench::Clock::now();
  const auto games = make_home(home, instances, files_per);
  std::printf("%d instances of %d files made in %.0f ms\n", instances, files_per,
              bench::ms_since(t));

  // The scan takes its roots from the environment, as the program does.
  setenv("HOME", home.c_str(), 1);
  // With these set, data folders could resolve outside the fixture home, whose Prism and
  // ATLauncher trees rely on the default ~/.local/share.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()};
  state->data_dir = dir / "data";
  state->settings.reset(default_settings());

  std::size_t rows = 0;
  std::uint64_t bytes = 0;
  const auto ours = bench::time_it(
      [&] {
        auto scanned = scan_external_instances(folders(*state), std::nullopt);
        // A failed scan ends the benchmark with status 1, so its time never enters the figures.
        if (!scanned) std::exit(1);
        rows = scanned->size();
        // Reset in each round; otherwise the printed total would grow with the number of rounds.
        bytes = 0;
        for (const auto& r : *scanned) bytes += r.size_bytes;
      },
      rounds);
  // -b counts apparent sizes, so holes count at full length, and -s prints one total per folder.
  // The baseline's time includes starting the du process, while the scan runs in this one.
  std::vector<std::string> du{"du", "-sb"};
  for (const auto& g : games) du.push_back(g.string());
  const auto baseline = bench::time_it([&] { bench::run_program(du); }, rounds);

  std::printf("automatic scan: best %.1f ms, median %.1f ms (%zu rows, %.1f GiB counted)\n",
              ours.best, ours.median, rows, static_cast<double>(bytes) / (1 << 30));
  std::printf("du -sb:         best %.1f ms, median %.1f ms\n", baseline.best, baseline.median);
  // The goal is only printed: a ratio above 1.3 still exits with 0.
  std::printf("ratio (median): %.2f (goal at most 1.3)\n", ours.median / baseline.median);
  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
