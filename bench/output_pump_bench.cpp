// Game output throughput: lines written into a pipe are read (plain lines and
// one-line log4j records alternating), parsed, pumped and batched into
// `game://log` payloads. Prints lines per second and the peak memory.
//
//   output_pump_bench [--lines 1000000]

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/subsystems.hpp"
#include "commands/contexts.hpp"
#include "minecraft/launch/game_output.hpp"
#include "minecraft/launch/output_pump.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"

using namespace quarn;

namespace {

// Stands in for a real front end: each emitted event is only counted, so the run measures output
// handling and not delivery. The counters are atomic because events may be emitted on a thread
// other than the one that prints the totals.
class CountingShell : public HeadlessShell {
 public:
  Status emit(std::string_view, std::string_view payload) override {
    events.fetch_add(1);
    bytes.fetch_add(payload.size());
    return ok();
  }
  std::atomic<std::uint64_t> events{0}, bytes{0};
};

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux reports this in KiB, as a high-water mark for the whole process, so the reader and
  // writer threads are included.
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t lines = 1'000'000;
  // A trailing --lines without a value is ignored, and when the option is repeated the last one
  // wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--lines") == 0) lines = std::stoul(argv[i + 1]);

  auto shell = std::make_shared<CountingShell>();
  auto state = std::make_shared<AppState>();
  state->app_handle = AppHandle{shell, std::make_shared<Runtime>()};
  state->data_dir = "/nonexistent";
  state->settings.reset(default_settings());
  (void)install_subsystems(*state);
  auto session = std::make_shared<GameSession>();
  session->instance.id = "bench";
  session->player_name = "Steve";

  int fds[2];
  if (::pipe(fds) != 0) return 1;
  auto output = std::make_shared<GameOutput>();
  // Registered before the reader thread exists, so it is in place however late that thread gets
  // scheduled.
  output->add_sender();
  std::thread reader([&] { read_log4j_events(fds[0], output); });
  // A pipe holds little and a full one blocks its writer, so the lines are produced beside the
  // pump and not ahead of it. Closing the write end last gives the reader its end of file.
  std::thread writer([&] {
    std::string chunk;
    for (std::size_t i = 0; i < lines; ++i) {
      if (i % 2)
        chunk += "[12:00:00] [Render thread/INFO]: Loaded 1234 recipes and line " +
                 std::to_string(i) + "\n";
      else
        chunk +=
            "<log4j:Event logger=\"net.minecraft.Client\" timestamp=\"1700000000000\" "
            "level=\"INFO\" thread=\"Render thread\"><log4j:Message><![CDATA[Chunk " +
            std::to_string(i) + " ready]]></log4j:Message></log4j:Event>\n";
      // Tested after a whole line is appended, so one write carries hundreds of lines and a chunk
      // ends on a line boundary.
      if (chunk.size() > 65536) {
        (void)!::write(fds[1], chunk.data(), chunk.size());
        chunk.clear();
      }
    }
    (void)!::write(fds[1], chunk.data(), chunk.size());
    ::close(fds[1]);
  });

  auto start = std::chrono::steady_clock::now();
  auto tail = pump_game_output(game_host(*state), "bench", session, std::make_shared<MatcherSlot>(),
                               output, nullptr, PumpOptions{});
  // Taken before the joins, so winding up the threads is not counted.
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  writer.join();
  reader.join();
  std::printf(
      "lines %zu  seconds %.3f  lines/s %.0f  events %llu  payload MiB %.1f  tail %zu  "
      "peak RSS MiB %.1f\n",
      lines, secs, lines / secs, static_cast<unsigned long long>(shell->events.load()),
      shell->bytes.load() / 1048576.0, tail.size(), peak_rss_kib() / 1024.0);
  return 0;
}
