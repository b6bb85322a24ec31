/*
 * Shows the newest game session, or the launcher when there is none, as a Discord activity. Each
 * pass of the loop reads the settings afresh, builds the activity, connects if needed and sends
 * only when something changed, then waits on the shared presence state. The client lives in that
 * state's locked slot; an empty slot means not connected. Both the loop and the final clearing
 * take the client from there, so whoever uses it must hold the lock or move it out first.
 */
#include "presence/presence_loop.hpp"

#include <future>
#include <map>
#include <thread>

#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "servers/server_seam.hpp"
#include "state/settings_store.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes but one
// character, so it gets one space, and an empty text gets two.
std::string cut_and_pad(std::string_view text) {
  std::string out = truncate_chars(text, 128);
  // Discord refuses texts shorter than two characters.
  std::size_t chars = 0;
  for (unsigned char c : out)
    if ((c & 0xC0) != 0x80) ++chars;
  for (; chars < 2; ++chars) out += ' ';
  return out;
}

// What was last learned of one address, kept for the whole run of the loop. An empty `last_check`
// means never asked.
struct ServerInfo {
  std::optional<std::string> known_name;
  std::optional<std::int64_t> players;
  std::optional<Clock::time_point> last_check;
};

// Waits at most `deadline` for the hook, which runs as a task of its own. The promise is shared
// with that task, so a late answer still has somewhere to go after this has returned. Nullopt
// covers both a failed and a late answer.
std::optional<std::int64_t> ping(const PresenceSources& sources, const std::string& address,
                                 std::chrono::milliseconds deadline) {
  auto hook = sources.servers->players_online;
  auto done = std::make_shared<std::promise<std::optional<std::int64_t>>>();
  auto answer = done->get_future();
  sources.app_handle.runtime->spawn([hook, address, deadline, done] {
    auto r = hook(address, deadline);
    done->set_value(r ? std::optional<std::int64_t>(*r) : std::nullopt);
  });
  if (answer.wait_for(deadline) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

// Empties the slot under the lock but sends the clearing message outside it, so nobody waits for
// the lock while Discord is written to.
void disconnect(PresenceState& presence, const DiscordLimits& limits) {
  std::shared_ptr<DiscordClient> connection =
      presence.connection.with_locked([](auto& slot) { return std::move(slot); });
  if (connection) (void)send_activity(*connection, std::nullopt, limits);
}

}  // namespace

json::Value build_activity(std::string_view details, std::string_view state_text,
                           std::int64_t start_ms, std::string_view version) {
  std::string large = "Quarn v" + std::string(version);
  return {{"type", 0},
          {"details", cut_and_pad(details)},
          {"state", cut_and_pad(state_text)},
          {"timestamps", {{"start", start_ms / 1000}}},
          {"assets", {{"large_image", "quarn"}, {"large_text", large}}},
          {"buttons", json::Value::array({{{"label", "Get Quarn"}, {"url", kProductPage}}})}};
}

void run_presence_loop(const PresenceSources& sources, PresenceConfig config) {
  const std::string version =
      sources.app_handle.shell ? sources.app_handle.shell->app_version() : std::string();
  // Taken once: a start time that moved between passes would make every activity differ from the
  // last one sent.
  const std::int64_t launcher_start = unix_time_ms();
  std::optional<json::Value> last_activity;
  // Set one gap back so that the first send needn't wait.
  Clock::time_point last_sent = Clock::now() - config.min_gap;
  std::map<std::string, ServerInfo> servers;
  PresenceState& presence = sources.presence;

  while (!(config.stop && config.stop->load())) {
    Settings settings = clone_settings(sources);
    auto wait = config.idle_wait;
    if (!settings.discord_presence) {
      disconnect(presence, config.limits);
      last_activity.reset();
    } else {
      std::optional<PresenceSession> session = presence.newest();
      std::string details, state_text;
      std::int64_t start = launcher_start;
      if (!session) {
        details = "In the launcher";
        state_text = "Quarn v" + version;
      } else {
        details = "Playing " + session->label;
        start = session->start_time;
        const auto& place = session->place;
        if (place.kind == PresencePlace::Kind::Menu) {
          state_text = "In the main menu";
        } else if (place.kind == PresencePlace::Kind::Singleplayer) {
          state_text = "In singleplayer";
        } else if (!settings.discord_show_server || place.address.empty()) {
          state_text = "On a server";
        } else {
          auto& info = servers[place.address];
          auto now = Clock::now();
          if (!info.last_check || now - *info.last_check >= config.server_recheck) {
            // Stamped before the ping, so a server that fails to answer is also left alone until
            // `server_recheck` has passed.
            info.last_check = now;
            info.known_name = find_known_server(*sources.servers, sources.data_dir, place.address);
            info.players = ping(sources, place.address, config.ping_deadline);
          }
          std::string name = info.known_name.value_or(place.address);
          if (info.players && *info.players > 0)
            state_text = "On " + name + " \u00B7 " + std::to_string(*info.players) + " online";
          else
            state_text = "On " + name;
          wait = config.server_wait;
        }
      }
      json::Value activity = build_activity(details, state_text, start, version);

      presence.connection.with_locked([&](std::shared_ptr<DiscordClient>& slot) {
        bool connected = static_cast<bool>(slot);
        if (!slot) {
          // A new connection has been told nothing yet, so the next activity must go out even if
          // it equals the last.
          last_activity.reset();
          auto c = connect_discord(config.app_id, config.socket_dir, config.limits);
          if (c) {
            slot = std::shared_ptr<DiscordClient>(std::move(*c));
            connected = true;
          } else {
            wait = config.retry_wait;
          }
        }
        if (connected && last_activity != activity) {
          auto since = Clock::now() - last_sent;
          // With a gap of 15 s and the last send 4 s ago, this sleeps 11 s.
          if (since < config.min_gap) std::this_thread::sleep_for(config.min_gap - since);
          if (send_activity(*slot, activity, config.limits)) {
            last_activity = activity;
            last_sent = Clock::now();
          } else {
            // Dropping the client makes the next pass reconnect, after `retry_wait` in place of
            // the wait chosen above.
            slot.reset();
            wait = config.retry_wait;
          }
        }
      });
    }
    presence.wait_for(wait);
  }
}

void spawn_presence_loop(std::shared_ptr<const PresenceSources> sources,
                         std::shared_ptr<std::atomic<bool>> stop) {
  // Copied out first because `sources` is moved into the task, which keeps it alive for as long as
  // the loop runs.
  auto runtime = sources->app_handle.runtime;
  PresenceConfig config;
  config.stop = std::move(stop);
  runtime->spawn([sources = std::move(sources), config = std::move(config)] {
    run_presence_loop(*sources, config);
  });
}

void clear_presence(PresenceState* presence, std::chrono::milliseconds deadline) {
  if (!presence) return;
  // One fixed end time bounds both the wait for the lock and the send, so time spent on the first
  // is taken from the second.
  auto until = Clock::now() + deadline;
  presence->connection.try_with_locked_until(until, [&](auto& slot) {
    std::shared_ptr<DiscordClient> connection = std::move(slot);
    if (!connection) return;
    DiscordLimits limits;
    limits.hard_deadline = until;
    (void)send_activity(*connection, std::nullopt, limits);
  });
}

}  // namespace quarn
