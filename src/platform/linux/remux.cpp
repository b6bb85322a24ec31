extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/linux/av_error.hpp"
#include "platform/linux/mp4_output.hpp"
#include "platform/video.hpp"

namespace quarn {

namespace {

// 100-ns units, the clip's own time base.
constexpr AVRational kTicks{1, 10'000'000};
constexpr std::int64_t kTicksPerMs = 10'000;

// One segment file, handing out only the packets of its best video stream. open must succeed
// before video or read is called.
class Input {
 public:
  ~Input() { avformat_close_input(&format_); }
  Status open(const std::filesystem::path& file) {
    if (int rc = avformat_open_input(&format_, file.c_str(), nullptr, nullptr); rc < 0)
      return fail(av_failure("segment", rc));
    video_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_ < 0) return fail(av_failure("segment video", video_));
    return ok();
  }
  AVStream& video() { return *format_->streams[video_]; }
  // The next packet of the video stream; false at the end.
  Result<bool> read(AVPacket& packet) {
    for (;;) {
      int rc = av_read_frame(format_, &packet);
      if (rc == AVERROR_EOF) return false;
      if (rc < 0) return fail(av_failure("segment read", rc));
      if (packet.stream_index == video_) return true;
      // A packet of another stream must be released before the next read reuses the struct.
      av_packet_unref(&packet);
    }
  }

 private:
  AVFormatContext* format_ = nullptr;
  int video_ = -1;
};

struct PacketHolder {
  AVPacket* packet = av_packet_alloc();
  ~PacketHolder() { av_packet_free(&packet); }
};

}  // namespace

// Joins the pieces without encoding again: packets are copied in the order given, with times
// counted from the first piece's start. The first packet later than end_ms ends the whole join.
Status remux_segments(const std::vector<RemuxPiece>& pieces, std::int64_t end_ms,
                      const std::filesystem::path& out) {
  quiet_video_log();
  if (pieces.empty()) return fail(Error::msg("Video error: no segment to join"));
  PacketHolder holder;
  if (!holder.packet) return fail(Error::msg("Video error: out of memory"));
  AVPacket& packet = *holder.packet;
  std::unique_ptr<Mp4Output> output;
  const std::int64_t origin = pieces.front().start_ms * kTicksPerMs;
  const std::int64_t last = end_ms * kTicksPerMs;
  std::int64_t previous = -1;
  bool past_end = false;
  for (const RemuxPiece& piece : pieces) {
    Input input;
    TRY(input.open(piece.file));
    const AVRational base = input.video().time_base;
    // The output takes its stream parameters from the first piece alone, so the others need to be
    // encoded alike.
    if (!output) output = TRY(Mp4Output::open(out, *input.video().codecpar, kTicks, kTicks));
    while (!past_end) {
      if (!TRY(input.read(packet))) break;
      const std::int64_t own = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
      // A packet 33 ms into a piece that starts at 5000 ms lies at 50,330,000 ticks; with a first
      // piece at 3000 ms it is written at 20,330,000.
      const std::int64_t absolute = piece.start_ms * kTicksPerMs + av_rescale_q(own, base, kTicks);
      if (absolute > last) {
        past_end = true;
        av_packet_unref(&packet);
        break;
      }
      std::int64_t t = absolute - origin;
      // Written times must strictly rise, so a packet that overlaps the last one is moved to one
      // tick after it. Starting from -1 lets the first packet sit at 0.
      if (t <= previous) t = previous + 1;
      previous = t;
      // One time serves for both, which suits only video without B-frames.
      packet.pts = packet.dts = t;
      packet.duration = av_rescale_q(packet.duration, base, kTicks);
      // The byte position in the segment means nothing in the new file; -1 marks it unknown.
      packet.pos = -1;
      Status written = output->write(packet);
      av_packet_unref(&packet);
      TRY(std::move(written));
    }
    if (past_end) break;
  }
  if (previous < 0) return fail(Error::msg("Video error: no sample to join"));
  return output->finish();
}

}  // namespace quarn
