// Instance store and backup benchmark.
//  1. scan_instances and list_instances over many instances, warm: time per
//     call (best and median of several) and the memory they take.
//  2. backup_instance's archive writer on a generated instance tree of mixed
//     content, against `zip -6 -r` of the same tree in the same run.
//
//   instances_bench [--instances N] [--backup-mb M] [--keep]

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "instances/backup.hpp"
#include "instances/store.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"

namespace fs = std::filesystem;
using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

// Measures the instance store and the backup writer in a throwaway folder under /tmp. main builds
// one AppState and passes it first to bench_scan, which saves its instances and then times
// scanning and listing them. It then points data_dir at a second folder and passes the same state
// to bench_backup, which fills one instance with generated files and times its archive against
// zip. Both take the instance folders from folders(state), so data_dir has to be set before either
// is called.
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Linux gives ru_maxrss in KiB. It is a high-water mark since the process began, so it never falls
// and also covers setup and earlier measurements.
long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Reads the bytes malloc has handed out and not got back. The difference between two readings is
// what the code between them still holds.
std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}

// A linear congruential generator modulo 2^64, by unsigned wrap-around. The low bits of such a
// state repeat after short periods, so next() drops 33 of them and returns 31-bit values. The same
// seed gives the same sequence.
struct Lcg {
  std::uint64_t s;
  std::uint64_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
  }
};

// Roughly what an instance holds: jars and pictures that do not compress,
// region files that compress somewhat, logs and configs that compress well.
void write_content(const fs::path& file, std::size_t size, int kind, Lcg& rng) {
  static const char* words[] = {"minecraft", "block",  "entity", "chunk",   "render",
                                "server",    "player", "tick",   "config",  "true",
                                "false",     "0.5",    "[INFO]", "loading", "texture",
                                "sound",     "mod",    "world",  "=",       "\n"};
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    if (kind == 0) {  // incompressible
      // One draw has only 31 bits, so two are combined to fill 62 of the 64.
      std::uint64_t v = rng.next() ^ (rng.next() << 31);
      data.append(reinterpret_cast<const char*>(&v), 8);
    } else if (kind == 1) {  // half random, half runs
      // Bit 0 picks random bytes or a run, and the run takes its length and byte from other bits
      // of the same draw. For v = 0x4106 the bit is 0, v % 16 is 6 and v >> 8 ends in 0x41, so
      // seven 'A's are appended.
      std::uint64_t v = rng.next();
      if (v & 1)
        data.append(reinterpret_cast<const char*>(&v), 4);
      else
        data.append(1 + v % 16, static_cast<char>(v >> 8));
    } else {  // text
      // The modulus must equal the number of entries in words.
      data += words[rng.next() % 20];
      data += ' ';
    }
  }
  // The last piece may run past size. Cutting it keeps the file exact, which make_instance_tree
  // relies on when it adds up sizes.
  data.resize(size);
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the file is flushed before anyone
  // reads it or asks its size.
  std::ofstream(file, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Writes files until they add up to exactly total bytes, and none for 0. The fixed seed makes the
// tree the same in every run with the same total.
std::uint64_t make_instance_tree(const fs::path& root, std::uint64_t total) {
  Lcg rng{42};
  std::uint64_t written = 0;
  for (int n = 0; written < total; ++n) {
    // Of five files in a row, n % 5 of 0 and 1 give kind 0, 2 and 3 give kind 1, and 4 gives text.
    int kind = n % 5 < 2 ? 0 : n % 5 < 4 ? 1 : 2;
    std::size_t size = 64 * 1024 + rng.next() % (8 * 1024 * 1024);
    // Clips the last file: with 1 MiB left and 5 MiB drawn, 1 MiB is written. This also keeps
    // total - written from wrapping below zero.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, total - written));
    const char* folder = kind == 0   ? "minecraft/mods"
                         : kind == 1 ? "minecraft/saves/w/region"
                                     : "minecraft/logs";
    write_content(root / folder / ("f" + std::to_string(n) + (kind == 2 ? ".log" : ".bin")), size,
                  kind, rng);
    written += size;
  }
  return written;
}

void bench_scan(AppState& state, int count) {
  for (int k = 0; k < count; ++k) {
    Instance i = instance_default();
    i.id = "instance-" + std::to_string(k);
    i.name = "Instance number " + std::to_string(k);
    i.game_version = "1.21.1";
    i.loader = "fabric";
    i.loader_version = "0.16.5";
    i.last_played = 1700000000000 + k * 1000;
    i.modpack = ModpackRef{"AANobbMI", "abc", "Some pack", "https://cdn.example/icon.png"};
    (void)save_instance(folders(state), i);
  }
  // Calls fn once untimed and 20 times timed. The median is ms[10] of the sorted times, the upper
  // of the two middle ones.
  auto time_it = [&](const char* what, auto&& fn) {
    fn();  // warm the page cache
    std::vector<double> ms;
    for (int r = 0; r < 20; ++r) {
      auto t = Clock::now();
      fn();
      ms.push_back(ms_since(t));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-15s %d instances: best %.2f ms, median %.2f ms\n", what, count, ms.front(),
                ms[ms.size() / 2]);
  };
  std::size_t held = 0;
  time_it("scan_instances", [&] {
    std::size_t before = heap_in_use();
    auto list = scan_instances(folders(state));
    // Read while list is still alive, so its records count. The value printed is that of the last
    // call.
    held = heap_in_use() - before;
    if (list.size() != static_cast<std::size_t>(count))
      std::printf("  (listed %zu!)\n", list.size());
  });
  std::printf("  records held by the list: %.1f KiB\n", held / 1024.0);
  std::size_t reply_bytes = 0;
  time_it("list_instances", [&] {
    std::vector<InstanceView> views;
    for (Instance& i : scan_instances(folders(state)))
      views.push_back(instance_view(folders(state), state.running_games, std::move(i)));
    // Turning the views into JSON is part of the timed work, as it is part of answering the
    // command.
    reply_bytes = json::text_of(views).size();
  });
  std::printf("  reply: %.1f KiB; peak RSS so far %ld KiB\n", reply_bytes / 1024.0, peak_rss_kib());
}

void bench_backup(AppState& state, std::uint64_t mb) {
  Instance i = instance_default();
  i.id = "big";
  i.name = "Big";
  (void)save_instance(folders(state), i);
  const fs::path root = instance_dir(folders(state), "big");
  auto t = Clock::now();
  // instance.json, written by save_instance above, is counted too because zip packs the whole
  // folder.
  std::uint64_t bytes =
      make_instance_tree(root, mb * 1024 * 1024) + fs::file_size(root / "instance.json");
  std::printf("\ngenerated %.0f MiB in %.1f s\n", bytes / 1048576.0, ms_since(t) / 1000);

  const fs::path zip_out = state.data_dir / "zip-baseline.zip";
  // Start values above any real time, so the first round always replaces them.
  double best_ours = 1e18, best_zip = 1e18;
  std::uint64_t ours_size = 0, zip_size = 0;
  for (int round = 0; round < 2; ++round) {
    // zip updates an archive that already exists, so the one from the round before has to go
    // first.
    fs::remove(zip_out);
    t = Clock::now();
    std::string cmd = "cd '" + root.string() + "' && zip -6 -r -q '" + zip_out.string() + "' .";
    if (std::system(cmd.c_str()) != 0) {
      std::printf("zip failed (is it installed?)\n");
      return;
    }
    best_zip = std::min(best_zip, ms_since(t));
    zip_size = fs::file_size(zip_out);

    t = Clock::now();
    // Runs in the same round as zip, so both read the same files under similar cache conditions.
    auto path = backup_zip_worker(folders(state), i.id, i.name, std::nullopt);
    best_ours = std::min(best_ours, ms_since(t));
    if (!path) {
      std::printf("backup failed: %s\n", path.error().display().c_str());
      return;
    }
    ours_size = fs::file_size(*path);
    fs::remove(*path);
  }
  // Rates are in uncompressed MiB: 1024 MiB in a best time of 20000 ms gives 51.2 MiB/s.
  double mib = bytes / 1048576.0;
  std::printf("backup_zip_worker: %.1f s, %.1f MiB/s, archive %.0f MiB\n", best_ours / 1000,
              mib / (best_ours / 1000), ours_size / 1048576.0);
  std::printf("zip -6 -r:         %.1f s, %.1f MiB/s, archive %.0f MiB\n", best_zip / 1000,
              mib / (best_zip / 1000), zip_size / 1048576.0);
  std::printf("ours / zip time: %.2f\n", best_ours / best_zip);
}

}  // namespace

int main(int argc, char** argv) {
  int instances = 500;
  std::uint64_t backup_mb = 1024;
  bool keep = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--instances" && k + 1 < argc)
      instances = std::atoi(argv[++k]);
    else if (a == "--backup-mb" && k + 1 < argc)
      backup_mb = std::strtoull(argv[++k], nullptr, 10);
    else if (a == "--keep")
      keep = true;
  }
  char tmpl[] = "/tmp/quarn-instances-bench-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why tmpl is a writable array and dir is
  // set only afterwards.
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;

  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()};
  state->data_dir = dir / "data";
  state->settings.reset(default_settings());

  bench_scan(*state, instances);
  // The backup instance lives in its own data folder, so it does not
  // disturb the scan figures above.
  state->data_dir = dir / "backup-data";
  if (backup_mb > 0) bench_backup(*state, backup_mb);

  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
