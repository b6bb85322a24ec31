#include "minecraft/launch/output_pump.hpp"

#include <deque>

#include "minecraft/launch/log_markers.hpp"
#include "minecraft/launch/moments.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "state/app_state.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

std::string hide_token(std::string text, std::string_view token, std::string_view with) {
  if (token.empty()) return text;
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
  return text;
}

std::string game_log_payload(std::string_view instance_id, const std::vector<GameLogLine>& lines) {
  json::Writer w;
  w.begin_object().member("instanceId", instance_id).key("lines").begin_array();
  for (const auto& l : lines) {
    w.begin_object()
        .member("level", l.level)
        .member("thread", l.thread)
        .member("text", l.text)
        .member("time", l.time)
        .end_object();
  }
  w.end_array().end_object();
  return w.take();
}

namespace {

constexpr std::string_view kMoment = "Quarn moment: ";
constexpr std::string_view kReady = "Quarn moments: ready";
constexpr std::string_view kChat = "[CHAT] ";

std::string_view trim_end_ws(std::string_view s) {
  auto t = trim_unicode_ws(s);
  if (t.empty()) return {};
  return s.substr(0, static_cast<std::size_t>(t.data() + t.size() - s.data()));
}

}  // namespace

std::vector<std::string> pump_game_output(std::shared_ptr<AppState> state, std::string instance_id,
                                          std::shared_ptr<const GameSession> session,
                                          std::shared_ptr<MatcherSlot> matchers,
                                          std::shared_ptr<GameOutput> output,
                                          std::shared_ptr<ClipRecorder> clip, PumpOptions options) {
  PlayContext ctx{PresencePlace::menu(), *state, std::move(session), std::move(matchers), {},
                  std::move(clip),       false};
  std::vector<GameLogLine> batch;
  std::deque<std::string> tail;
  auto emit = [&] {
    if (batch.empty()) return;
    (void)state->app_handle.emit("game://log", game_log_payload(instance_id, batch));
    batch.clear();
  };

  auto next_tick = std::chrono::steady_clock::now();
  auto handle = [&](GameLogLine line) {
    line.text = hide_token(std::move(line.text), options.access_token, "<access token hidden>");
    const std::string& t = line.text;
    auto place = parse_presence_line(t);
    if (place) state->presence->move(instance_id, *place);
    if (auto at = find_marker(t, kMoment); at != std::string::npos) {
      handle_moment(ctx, std::string_view(t).substr(at + kMoment.size()));
    } else if (has_marker(t, kReady)) {
      ctx.moments_ready = true;
    } else if (place) {
      ctx.place = *place;
    } else if (!ctx.moments_ready) {
      if (auto at = t.find(kChat); at != std::string::npos)
        handle_chat_advancement(ctx, trim_end_ws(std::string_view(t).substr(at + kChat.size())));
    }
    tail.push_back(t);
    if (tail.size() > kTailLines) tail.pop_front();
    batch.push_back(std::move(line));
    if (batch.size() >= kBatchLines) emit();
  };

  while (true) {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_tick) {
      emit();
      next_tick += options.tick;
      continue;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now) +
                std::chrono::milliseconds(1);
    auto line = output->channel.recv_for(wait);
    if (line) {
      handle(std::move(*line));
      continue;
    }
    if (output->channel.closed()) {
      while (auto rest = output->channel.try_recv()) handle(std::move(*rest));
      break;
    }
  }
  emit();
  return {tail.begin(), tail.end()};
}

}  // namespace quarn
