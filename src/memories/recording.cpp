/*
 * Builds a memory from the running session and saves it later on the runtime. record_memory fills
 * the record on the calling thread and passes it to save_memory, which schedules run_save after
 * the wait. run_save announces the saved memory before it starts on the clip, so the update event
 * can't come ahead of the added one.
 */
#include "memories/recording.hpp"

#include <ctime>

#include "memories/current_world.hpp"
#include "memories/media_seam.hpp"
#include "minecraft/launch/game_host.hpp"
#include "platform/random.hpp"
#include "servers/server_seam.hpp"
#include "state/settings_store.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

void run_save(const std::shared_ptr<const GameHost>& host, Memory memory,
              const std::shared_ptr<ClipRecorder>& clip, std::uint32_t pid) {
  const std::shared_ptr<const MediaSeam> media = host->media;
  auto saved = host->app_handle.runtime->run_blocking(
      [host, media, memory, pid]() { return media->capture_screenshot(memory, *host, pid); });
  // Neither an unwritten record nor a job that never ran is announced.
  if (!saved || !*saved) return;
  const Memory added = std::move(**saved);
  (void)host->app_handle.emit(kMemoryAdded, added);
  if (!clip) return;
  // Called directly and not through run_blocking: cut_clip waits for the recording to move on and
  // must stay off the blocking pool.
  if (auto updated = media->cut_clip(added.id, clip, *host, *host->app_handle.runtime, added.at))
    (void)host->app_handle.emit(kMemoryUpdated, *updated);
}

}  // namespace

std::string memory_id_at(std::int64_t at) {
  // Rounds down on both sides of the epoch: 1999 gives 1, and -1 gives (-1 - 999) / 1000 = -1,
  // where plain division would give 0.
  const std::time_t seconds = static_cast<std::time_t>(at >= 0 ? at / 1000 : (at - 999) / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The random digits tell apart memories made within the same second. Digits, letters and '-' are
  // all that check_memory_id lets through.
  return std::string(stamp) + "-" + uuid_v4_simple().substr(0, 6);
}

void record_memory(PlayContext& ctx, MomentEvent event, SaveOptions options) {
  const GameSession& session = *ctx.session;
  Memory m;
  if (ctx.place.kind == PresencePlace::Kind::Singleplayer) {
    m.world = current_world(session.game_dir, session.start_time);
  } else if (ctx.place.kind == PresencePlace::Kind::Server) {
    const std::string& address = ctx.place.address;
    // A server the game names no address for is a Realm.
    m.server =
        address.empty()
            ? std::string("Realms")
            : find_known_server(*ctx.host->servers, ctx.host->data_dir, address).value_or(address);
  }
  m.at = unix_time_ms();
  m.id = memory_id_at(m.at);
  m.instance_id = session.instance.id;
  m.instance_name = session.instance.name;
  m.game_version = session.instance.game_version;
  m.loader = session.instance.loader;
  // The event was passed by value, so its texts can be moved out; the session is only borrowed and
  // its texts are copied.
  m.category = std::move(event.category);
  m.title = std::move(event.title);
  m.description = std::move(event.description);
  m.advancement = std::move(event.advancement);
  m.advancement_id = std::move(event.advancement_id);
  m.spot = std::move(event.spot);
  // Read now, so clips switched off mid-game stop for the next memory even
  // though the recorder goes on.
  auto clip = ctx.clip && clone_settings(*ctx.host).clips ? ctx.clip : nullptr;
  save_memory(ctx.host, std::move(m), std::move(clip), session.pid, options);
}

void save_memory(std::shared_ptr<const GameHost> host, Memory memory,
                 std::shared_ptr<ClipRecorder> clip, std::uint32_t pid, SaveOptions options) {
  // Copied out first because the capture below moves `host` away.
  auto runtime = host->app_handle.runtime;
  runtime->after(options.wait,
                 [host = std::move(host), memory = std::move(memory), clip = std::move(clip),
                  pid]() mutable { run_save(host, std::move(memory), clip, pid); });
}

}  // namespace quarn
