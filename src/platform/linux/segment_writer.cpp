extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "platform/linux/av_error.hpp"
#include "platform/linux/mp4_output.hpp"
#include "platform/linux/yuv_planes.hpp"

namespace quarn {

namespace {

constexpr AVRational kMilliseconds{1, 1000};
// A frame lasts a thirtieth of a second whatever its real spacing.
constexpr std::int64_t kFrameMs = 33;

const AVCodec* h264_encoder() {
  return avcodec_find_encoder_by_name("libx264");
}

}  // namespace

bool h264_encoder_available() {
  return h264_encoder() != nullptr;
}

struct SegmentWriter::State {
  AVCodecContext* encoder = nullptr;
  AVPacket* packet = nullptr;
  std::unique_ptr<Mp4Output> file;
  ~State() {
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
  }

  // Moves every packet the encoder has ready into the file.
  Status drain() {
    for (;;) {
      int rc = avcodec_receive_packet(encoder, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return ok();
      if (rc < 0) return fail(av_failure("encoding", rc));
      packet->duration = kFrameMs;
      Status written = file->write(*packet);
      av_packet_unref(packet);
      if (!written) return written;
    }
  }
};

Result<std::unique_ptr<SegmentWriter>> SegmentWriter::create(const std::filesystem::path& file,
                                                             SegmentFormat format) {
  quiet_video_log();
  const AVCodec* codec = h264_encoder();
  if (!codec) return fail(Error::msg("Video error: no libx264 encoder"));
  auto state = std::make_unique<State>();
  state->encoder = avcodec_alloc_context3(codec);
  state->packet = av_packet_alloc();
  if (!state->encoder || !state->packet) return fail(Error::msg("Video error: out of memory"));
  AVCodecContext& e = *state->encoder;
  e.width = static_cast<int>(format.size.width);
  e.height = static_cast<int>(format.size.height);
  e.pix_fmt = AV_PIX_FMT_YUV420P;
  e.time_base = kMilliseconds;
  e.framerate = AVRational{30, 1};
  e.sample_aspect_ratio = AVRational{1, 1};
  e.bit_rate = format.bit_rate;
  e.profile = FF_PROFILE_H264_MAIN;
  // Without B-frames a sample's decoding time is its presentation time,
  // which keeps the joined clips' times simple.
  e.max_b_frames = 0;
  e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Each frame waits for all of its slice threads: a few keep a busy
  // machine from holding the capture up while one of many waits its turn.
  e.thread_count = 2;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "veryfast", 0);
  // No look-ahead: a frame leaves the encoder as it goes in, so finishing a
  // segment every 2 s doesn't stall the capture, and no frames are held.
  av_dict_set(&options, "tune", "zerolatency", 0);
  av_dict_set(&options, "profile", "main", 0);
  const int opened = avcodec_open2(&e, codec, &options);
  av_dict_free(&options);
  if (opened < 0) return fail(av_failure("libx264", opened));
  AVCodecParameters* stream = avcodec_parameters_alloc();
  if (!stream) return fail(Error::msg("Video error: out of memory"));
  const int described = avcodec_parameters_from_context(stream, &e);
  auto output =
      described < 0
          ? Result<std::unique_ptr<Mp4Output>>(fail(av_failure("stream parameters", described)))
          : Mp4Output::open(file, *stream, kMilliseconds, kMilliseconds);
  avcodec_parameters_free(&stream);
  state->file = TRY(std::move(output));
  return std::unique_ptr<SegmentWriter>(new SegmentWriter(std::move(state)));
}

SegmentWriter::SegmentWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

SegmentWriter::~SegmentWriter() = default;

Status SegmentWriter::write(const YuvPicture& picture, std::int64_t ms) {
  AVFrame* frame = const_cast<YuvPicture&>(picture).planes().frame;
  frame->pts = ms;
  if (int rc = avcodec_send_frame(state_->encoder, frame); rc < 0)
    return fail(av_failure("encoding", rc));
  return state_->drain();
}

Status SegmentWriter::finish() {
  if (int rc = avcodec_send_frame(state_->encoder, nullptr); rc < 0)
    return fail(av_failure("encoding", rc));
  TRY(state_->drain());
  return state_->file->finish();
}

}  // namespace quarn
