/*
 * Opens a clip, decodes its best video stream to the end and gathers an entry for each frame that
 * comes out. Packets go to the decoder one at a time, and finished frames are drained after each.
 * Decode timestamps are filled in last, by position.
 */
#include "support/clip_probe.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quarn::testing {

namespace {

// The luma at the middle of each of the 16 columns: light is a 1.
std::uint32_t number_in(const AVFrame& f) {
  std::uint32_t n = 0;
  const int y = f.height / 2;
  for (int bit = 0; bit < 16; ++bit) {
    // At a width of 320 the samples fall at x = 10, 30, ... 310, mid-column. The leftmost column
    // is shifted furthest and ends as bit 15.
    const int x = (2 * bit + 1) * f.width / 32;
    n = n << 1 | (f.data[0][y * f.linesize[0] + x] > 128 ? 1u : 0u);
  }
  return n;
}

}  // namespace

ProbedClip probe_clip(const std::filesystem::path& file) {
  ProbedClip out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // A file without a video stream comes back with opened still false, like one that cannot be
  // opened.
  if (video < 0) {
    avformat_close_input(&format);
    return out;
  }
  AVStream* stream = format->streams[video];
  out.opened = true;
  // The avcC record's second byte names the profile.
  const AVCodecParameters& par = *stream->codecpar;
  if (par.extradata_size > 1 && par.extradata[0] == 1) out.profile = par.extradata[1];
  out.time_base_den = stream->time_base.den;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::pair<std::int64_t, std::int64_t>> times;  // dts, pts of each packet
  auto take = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      ProbedFrame p;
      p.pts = frame->pts;
      p.seconds = static_cast<double>(frame->pts) * av_q2d(stream->time_base);
      p.width = frame->width;
      p.height = frame->height;
      p.number = number_in(*frame);
      if (frame->decode_error_flags) ++out.decode_errors;
      out.frames.push_back(p);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      times.emplace_back(packet->dts, packet->pts);
      if (avcodec_send_packet(decoder, packet) < 0) ++out.decode_errors;
      take();
    }
    av_packet_unref(packet);
  }
  // The null packet makes the decoder give up the frames it still holds back; without it the
  // clip's last ones could be missing.
  avcodec_send_packet(decoder, nullptr);
  take();
  // The i-th frame out takes the i-th packet's dts; the bound on both lists covers packets that
  // gave no frame.
  for (std::size_t i = 0; i < out.frames.size() && i < times.size(); ++i)
    out.frames[i].dts = times[i].first;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return out;
}

}  // namespace quarn::testing
