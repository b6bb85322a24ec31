// list_memories over a folder of many memories, warm: the command's time
// (best and median of several) against, in the same run, `cat` of the same
// record files plus `find -printf` of the media sizes, the least any listing
// has to read.
//
//   list_memories_bench [--memories N] [--keep]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/subsystems.hpp"
#include "bench_timing.hpp"
#include "commands/contexts.hpp"
#include "memories/memories_folder.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"

namespace fs = std::filesystem;
using namespace quarn;
using namespace quarn::bench;

namespace {

// Fills a temporary folder with made-up memories and times listing them against a shell command
// that reads the same files. main sets up the state and creates the folder, make_memories writes
// the records and their media, and the list_memories command is then dispatched through the table
// from install_subsystems. The reply callback keeps only the size of the answer. Both sides go
// through the same time_it, so their figures compare directly.
void write_bytes(const fs::path& file, std::size_t size) {
  std::ofstream(file, std::ios::binary) << std::string(size, '\x5a');
}

// Every memory has a picture and a thumbnail; every tenth a clip.
void make_memories(const fs::path& folder, int count) {
  for (int k = 0; k < count; ++k) {
    Memory m;
    // The middle part is k, which alone keeps ids unique. The last part is a 32-bit product that
    // wraps, cut to six hex digits: k = 1 gives 20250101-000001-377a4f.
    m.id = fmt::format("20250101-{:06}-{:06x}", k, k * 2654435761u % 0xffffff);
    // Scatters the times so that they do not follow the order of the ids. With 2000 memories, k =
    // 1 gets an offset of 1919 steps and k = 2 one of 1838.
    m.at = 1700000000000 + (k * 7919 % count) * 1000;
    m.instance_id = "fabric-pack-1a2b3c";
    m.instance_name = "Fabric pack";
    m.game_version = "1.21.4";
    m.loader = "fabric";
    m.world = "New World";
    // Every third memory, starting with k = 0, is a sighting.
    m.category = k % 3 ? "advancement" : "sighting";
    m.title = "Diamonds!";
    m.description = "Acquire diamonds";
    m.advancement = "Diamonds!";
    m.advancement_id = "minecraft:story/mine_diamond";
    m.spot = Spot{"minecraft:overworld", "minecraft:plains", "Plains", k, 64, -k};
    (void)write_memory(folder, m);
    write_bytes(folder / (m.id + ".jpg"), 1000);
    write_bytes(folder / (m.id + ".thumb.jpg"), 200);
    if (k % 10 == 0) write_bytes(folder / (m.id + ".mp4"), 5000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int memories = 2000;
  bool keep = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--memories" && k + 1 < argc)
      memories = std::atoi(argv[++k]);
    else if (a == "--keep")
      keep = true;
  }
  char tmpl[] = "/tmp/quarn-memories-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;

  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{std::make_shared<HeadlessShell>(), std::make_shared<Runtime>()};
  state->data_dir = dir / "data";
  state->settings.reset(default_settings());
  const fs::path folder = memories_dir(folders(*state));
  // The streams in write_bytes do not create folders, so this must exist before make_memories
  // runs.
  fs::create_directories(folder);
  make_memories(folder, memories);

  const CommandTable table = install_subsystems(*state);
  std::size_t reply_bytes = 0;
  // A synchronous command: answered before dispatch returns.
  const Timing ours = time_it([&] {
    // The call is moved into dispatch, so each round builds a new one.
    Call call;
    call.name = "list_memories";
    // A failed command leaves 0 here and shows up as a reply of 0 KiB.
    call.reply = [&](Reply r) { reply_bytes = r.ok ? r.json.size() : 0; };
    dispatch(table, state, std::move(call));
  });

  // The shell expands *.json after the cd, and find runs only if cat succeeded. Its time includes
  // starting the shell and both programs.
  const std::string baseline = fmt::format(
      "cd '{0}' && cat -- *.json > /dev/null && find '{0}' \\( -name '*.jpg' -o -name '*.mp4' \\) "
      "-printf '%s %p\\n' > /dev/null",
      folder.string());
  const Timing base = time_it([&] {
    if (std::system(baseline.c_str()) != 0) std::printf("baseline failed\n");
  });

  std::printf("list_memories  %d memories: best %.2f ms, median %.2f ms (reply %.0f KiB)\n",
              memories, ours.best, ours.median, reply_bytes / 1024.0);
  std::printf("cat + find     %d memories: best %.2f ms, median %.2f ms\n", memories, base.best,
              base.median);
  // Compares best with best, the figures least disturbed by other load. Below 1 means the command
  // beat the baseline.
  std::printf("ours / baseline (best): %.2f\n", ours.best / base.best);

  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
