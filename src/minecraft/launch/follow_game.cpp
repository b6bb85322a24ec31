/*
 * Sets up everything that accompanies a started game and returns without waiting for its end. The
 * game is registered and announced first; then reader tasks feed its output into a shared
 * GameOutput, a pump task works on that output, and the exit watcher receives the pump's result
 * through a shared future. The stop channel connects the running game's entry with the watcher.
 * The tasks hold their common state by shared pointer because they outlive this call.
 */
#include "minecraft/launch/follow_game.hpp"

#include <future>

#include "minecraft/launch/exit_watcher.hpp"
#include "minecraft/launch/game_events.hpp"
#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/game_output.hpp"
#include "minecraft/launch/games.hpp"
#include "minecraft/launch/memory_seam.hpp"
#include "minecraft/launch/output_pump.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

void follow_game(const std::shared_ptr<const GameHost>& host, StartedGame game,
                 FollowOptions options) {
  auto now = options.now ? options.now : unix_time_ms;
  const std::string id = game.instance.id;
  const std::uint32_t pid = game.child->pid();
  // This one moment serves the running game's entry, presence, session, play time and crash report
  // search, so they all agree.
  const std::int64_t start = now();
  auto output = std::make_shared<GameOutput>();
  auto [stop_tx, stop_rx] = Watch<bool>::channel(false);

  // Registered before the start event goes out, so a listener can already find the game and its
  // stop sender.
  host->running_games.add(id, std::make_shared<RunningGame>(RunningGame{stop_tx, start, pid}));
  host->presence.show(
      PresenceSession{id, presence_label(game.instance.game_version, game.instance.loader),
                      PresencePlace::menu(), start});

  (void)host->app_handle.emit(kGameStarted, GameStarted{id, pid});
  apply_on_game_launch(*host, true);

  auto& runtime = *host->app_handle.runtime;
  if (int fd = game.child->take_stdout(); fd >= 0) {
    // The sender is counted before its task is spawned, so the count does not depend on when the
    // reader gets to run.
    output->add_sender();
    runtime.spawn(
        [fd, output, token = game.access_token] { read_log4j_events(fd, output, token); });
  }
  if (int fd = game.child->take_stderr(); fd >= 0) {
    output->add_sender();
    runtime.spawn(
        [fd, output, token = game.access_token] { read_output_lines(fd, output, token); });
  }
  // With neither pipe available there is no reader to finish the output, so it is closed here for
  // the pump's sake.
  if (output->senders() == 0) output->close();

  auto session = std::make_shared<GameSession>();
  session->instance = game.instance;
  session->game_dir = game.game_dir;
  session->client_jar = game.client_jar;
  session->asset_index = game.asset_index;
  session->player_name = game.player_name;
  session->start_time = start;
  session->pid = pid;
  // Started before the matcher loader so the first seconds of play are
  // already recorded when a memory comes early.
  const MemorySeam& memories = *host->seams.memories;
  std::shared_ptr<ClipRecorder> clip =
      memories.start_clip_recorder(*host, *session, clone_settings(*host));
  auto matchers = std::make_shared<MatcherSlot>();
  auto assets = game_data_dir(*host) / "assets";
  // Loading runs beside the pump, which is given the slot straight away and may see it before it
  // is filled.
  runtime.spawn_blocking([load = memories.load_advancement_matchers, assets, session, matchers] {
    load(assets, session, matchers);
  });

  auto pump_done = std::make_shared<std::promise<std::vector<std::string>>>();
  std::shared_future<std::vector<std::string>> pump = pump_done->get_future().share();
  PumpOptions pump_options{options.tick, game.access_token};
  runtime.spawn([host, id, session, matchers, output, pump_done, pump_options,
                 clip = std::move(clip)]() mutable {
    try {
      pump_done->set_value(
          pump_game_output(host, id, session, matchers, output, std::move(clip), pump_options));
    } catch (...) {
      // A failure travels through the future to the exit watcher, which then carries on with an
      // empty tail.
      pump_done->set_exception(std::current_exception());
    }
  });

  // The watcher gets the same child, start time and clock option, plus the receiving end of the
  // stop channel.
  ExitWatch watch{game.child, stop_rx, pump, start, host, id, game.game_dir, options.now};
  runtime.spawn([watch = std::move(watch)]() mutable { watch_game_exit(std::move(watch)); });
}

}  // namespace quarn
