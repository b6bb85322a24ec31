/*
 * Waits for a game process to end while listening for stop requests, then settles everything tied
 * to that game. The blocking wait runs in a spawned task, and one Wakeup serves both that task and
 * the stop channel, so a single loop can react to either. After the end come the output tail, the
 * removal from the running games and presence, the saved play time, the crash verdict and finally
 * the exit event.
 */
#include "minecraft/launch/exit_watcher.hpp"

#include <atomic>
#include <chrono>

#include "instances/store.hpp"
#include "minecraft/launch/game_events.hpp"
#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/game_output.hpp"
#include "minecraft/launch/games.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "util/clock.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::optional<fs::path> find_crash_report(const fs::path& game_dir, std::int64_t start) {
  const fs::path reports = game_dir / "crash-reports";
  auto listing = list_dir(reports, Links::Follow);
  if (!listing) return std::nullopt;
  std::optional<fs::path> best;
  std::int64_t best_time = 0;
  for (const DirEntry& entry : listing->entries) {
    const fs::path report = reports / entry.name;
    // A report's time is that of the file a link names.
    auto info = file_info(report);
    if (!info) continue;
    // A file time before 1970 ends the whole search without a result, even if an earlier entry
    // already qualified.
    if (info->modified_ns < 0) return std::nullopt;
    const std::int64_t ms = info->modified_ms();
    // Of reports with equal times, the first one listed is kept.
    if (ms >= start && (!best || ms > best_time)) {
      best = report;
      best_time = ms;
    }
  }
  return best;
}

namespace {

GameExited exited_payload(const std::string& id, ExitCode code, bool crashed, bool killed,
                          const std::optional<fs::path>& report,
                          const std::vector<std::string>& tail, std::uint64_t played) {
  GameExited exited{id, code, crashed, killed, std::nullopt, tail, played};
  if (report) exited.crash_report = path_text(*report);
  return exited;
}

}  // namespace

void watch_game_exit(ExitWatch w) {
  auto now = w.now ? w.now : unix_time_ms;
  const GameHost& host = *w.host;

  // The wait itself blocks; it runs beside this loop and wakes it.
  struct Ended {
    // The exit code is stored before done is set with release order, and the loop reads done with
    // acquire order. That makes the plain code field readable without a lock.
    std::atomic<bool> done{false};
    ExitCode code;
  };
  auto ended = std::make_shared<Ended>();
  Wakeup wake;
  wake.watch(w.stop);
  host.app_handle.runtime->spawn([child = w.child, ended, wake]() mutable {
    ended->code = child->wait();
    ended->done.store(true, std::memory_order_release);
    wake.notify();
  });

  bool killed = false;
  // Once false, the stop channel no longer satisfies the wait below. A vanished sender would
  // otherwise wake the loop again and again until the game ends.
  bool watching_stop = true;
  while (!ended->done.load(std::memory_order_acquire)) {
    wake.wait([&] {
      return ended->done.load(std::memory_order_acquire) ||
             (watching_stop && (w.stop.has_changed() || !w.stop.sender_alive()));
    });
    // If the end and a stop request arrive together, the end wins and the game does not count as
    // killed.
    if (ended->done.load(std::memory_order_acquire)) break;
    if (!watching_stop) continue;
    if (w.stop.has_changed()) {
      w.stop.mark_seen();
      if (w.stop.current()) {
        killed = true;
        (void)w.child->kill();
        watching_stop = false;  // the end comes next, whatever else is asked
      }
    } else if (!w.stop.sender_alive()) {
      watching_stop = false;
    }
  }
  // A stop asked for before this watcher first looked is not lost.
  ExitCode code = ended->code;

  std::vector<std::string> tail;
  try {
    // Blocks until the pump has delivered its result. If the pump failed, get() rethrows and the
    // tail stays empty, but the end is still recorded.
    tail = w.pump.get();
  } catch (...) {
  }

  std::int64_t end = now();
  // Whole seconds: 90500 ms count as 90. A clock set back during play gives 0 instead of a huge
  // unsigned number.
  std::uint64_t played =
      end > w.start_time ? static_cast<std::uint64_t>((end - w.start_time) / 1000) : 0;

  host.running_games.remove(w.instance_id);
  host.presence.drop(w.instance_id);

  // The instance is loaded afresh, so changes saved while the game ran are not overwritten by the
  // state at launch.
  if (auto inst = load_instance(host, w.instance_id)) {
    inst->last_played = now();
    inst->play_time_secs += played;
    (void)save_instance(host, *inst);
  }

  auto report = find_crash_report(w.game_dir, w.start_time);
  // A fresh report marks a crash even with exit code 0, and so does a missing code. A requested
  // stop never counts as one.
  bool crashed = !killed && (report || !code || *code != 0);
  if (!crashed) tail.clear();
  apply_on_game_launch(host, false);
  (void)host.app_handle.emit(
      kGameExited, exited_payload(w.instance_id, code, crashed, killed, report, tail, played));
}

}  // namespace quarn
