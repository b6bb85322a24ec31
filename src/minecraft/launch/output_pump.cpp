/*
 * Drains one game's output on the calling thread until it closes. Each line has the access token
 * hidden, then may move the presence or feed the memories, and ends up in both the tail and the
 * current batch. Batches leave when full, on a tick and at the end. Earlier lines decide how later
 * ones are read: a place line sets the scope of sightings, and a ready line turns chat reading
 * off.
 */
#include "minecraft/launch/output_pump.hpp"

#include <deque>

#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/log_markers.hpp"
#include "minecraft/launch/moments.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::string_view kMoment = "Quarn moment: ";
constexpr std::string_view kReady = "Quarn moments: ready";

// trim_unicode_ws cuts both ends; keeping s up to where its result ends brings the front back: "
// hi  " gives "  hi".
std::string_view trim_end_ws(std::string_view s) {
  auto t = trim_unicode_ws(s);
  if (t.empty()) return {};
  return s.substr(0, static_cast<std::size_t>(t.data() + t.size() - s.data()));
}

std::size_t batch_cost(const GameLogLine& l) {
  return l.level.size() + l.text.size() + (l.thread ? l.thread->size() : 0);
}

// `text` without its first `n` bytes, starting on a character.
std::string drop_front(std::string text, std::size_t n) {
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  text.erase(0, n);
  return text;
}

// The exit report's tail, bounded by lines and bytes: the oldest line kept
// gives up its start to make room, so a crash after a runaway line still shows
// the end of it.
class Tail {
 public:
  void add(const std::string& text) {
    // Cut to the limit first, so the newest line alone fits and the loop below stops before it
    // would drop it.
    lines_.push_back(text.size() > kTailBytes ? drop_front(text, text.size() - kTailBytes) : text);
    bytes_ += lines_.back().size();
    if (lines_.size() > kTailLines) {
      bytes_ -= lines_.front().size();
      lines_.pop_front();
    }
    // A line of 200,000 bytes followed by one of 100,000 is 37,856 over the 262,144 allowed, so
    // the older one keeps its last 162,144 bytes, or slightly fewer to start on a character.
    while (bytes_ > kTailBytes) {
      std::size_t over = bytes_ - kTailBytes;
      bytes_ -= lines_.front().size();
      if (lines_.front().size() > over) {
        lines_.front() = drop_front(std::move(lines_.front()), over);
        bytes_ += lines_.front().size();
      } else {
        lines_.pop_front();
      }
    }
  }
  std::vector<std::string> take() { return {lines_.begin(), lines_.end()}; }

 private:
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
};

}  // namespace

std::vector<std::string> pump_game_output(std::shared_ptr<const GameHost> host,
                                          std::string instance_id,
                                          std::shared_ptr<const GameSession> session,
                                          std::shared_ptr<MatcherSlot> matchers,
                                          std::shared_ptr<GameOutput> output,
                                          std::shared_ptr<ClipRecorder> clip, PumpOptions options) {
  PlayContext ctx{PresencePlace::menu(), host, std::move(session), std::move(matchers), {},
                  std::move(clip),       false};
  std::vector<GameLogLine> batch;
  std::size_t batch_bytes = 0;
  Tail tail;
  auto emit = [&] {
    if (batch.empty()) return;
    (void)host->app_handle.emit(kGameLog, GameLogBatch{instance_id, std::move(batch)});
    batch.clear();
    batch_bytes = 0;
  };
  auto hide = [&](std::string text) {
    return hide_token(std::move(text), options.access_token, kTokenHidden);
  };

  auto next_tick = std::chrono::steady_clock::now();
  auto handle = [&](GameLogLine line) {
    line.level = hide(std::move(line.level));
    if (line.thread) line.thread = hide(std::move(*line.thread));
    line.text = hide(std::move(line.text));
    const std::string& t = line.text;
    auto place = parse_presence_line(t);
    if (place) host->presence.move(instance_id, *place);
    if (auto at = find_marker(t, kMoment); at != std::string::npos) {
      handle_moment(ctx, std::string_view(t).substr(at + kMoment.size()));
    } else if (has_marker(t, kReady)) {
      ctx.moments_ready = true;
    } else if (place) {
      ctx.place = *place;
    } else if (!ctx.moments_ready) {
      if (auto at = t.find(kChatMarker); at != std::string::npos)
        handle_chat_advancement(ctx,
                                trim_end_ws(std::string_view(t).substr(at + kChatMarker.size())));
    }
    // t refers into line, so this has to come before line is moved into the batch.
    tail.add(t);
    std::size_t cost = batch_cost(line);
    // Sends what is waiting when this line would overfill it: 1,000,000 bytes and a line of
    // 100,000 exceed 1,048,576, so the line opens a new batch.
    if (batch_bytes + cost > kBatchBytes) emit();
    batch_bytes += cost;
    batch.push_back(std::move(line));
    if (batch.size() >= kBatchLines || batch_bytes >= kBatchBytes) emit();
  };

  while (true) {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_tick) {
      emit();
      // The tick must be above zero, or next_tick would never pass now and no line would be read.
      // After a stall the missed ticks run through at once with nothing left to send.
      next_tick += options.tick;
      continue;
    }
    // The cast drops part milliseconds: 0.4 ms left would become a wait of 0 and spin, so one is
    // added.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now) +
                std::chrono::milliseconds(1);
    auto line = output->recv_for(wait);
    if (line) {
      handle(std::move(*line));
      continue;
    }
    // An empty recv_for can also mean that the wait ran out, so closing is asked for separately;
    // lines still queued are handled before the loop ends.
    if (output->closed()) {
      while (auto rest = output->try_recv()) handle(std::move(*rest));
      break;
    }
  }
  emit();
  return tail.take();
}

}  // namespace quarn
