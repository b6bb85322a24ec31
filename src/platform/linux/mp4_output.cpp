/*
 * Muxes one coded video stream into an MP4 file through libavformat. open writes the header to a
 * temporary file, write adds packets, and finish must come last, since it writes the index, closes
 * the file and renames it.
 */
#include "platform/linux/mp4_output.hpp"

#include "platform/linux/av_error.hpp"
#include "platform/temporaries.hpp"

namespace quarn {

Result<std::unique_ptr<Mp4Output>> Mp4Output::open(const std::filesystem::path& target,
                                                   const AVCodecParameters& stream,
                                                   AVRational packet_time_base,
                                                   AVRational file_time_base) {
  std::unique_ptr<Mp4Output> out(new Mp4Output);
  out->target_ = target;
  out->temporary_.emplace(target);
  out->packet_time_base_ = packet_time_base;
  const std::string name = out->temporary_->path().string();
  if (int rc = avformat_alloc_output_context2(&out->format_, nullptr, "mp4", name.c_str()); rc < 0)
    return fail(av_failure("mp4 muxer", rc));
  AVStream* video = avformat_new_stream(out->format_, nullptr);
  if (!video) return fail(Error::msg("Video error: no stream"));
  if (int rc = avcodec_parameters_copy(video->codecpar, &stream); rc < 0)
    return fail(av_failure("stream parameters", rc));
  // A tag from another container may not be valid in MP4; 0 lets the muxer choose its own.
  video->codecpar->codec_tag = 0;
  video->time_base = file_time_base;
  if (avio_open(&out->format_->pb, name.c_str(), AVIO_FLAG_WRITE) < 0)
    return fail(Error::from_errno(errno));
  if (int rc = avformat_write_header(out->format_, nullptr); rc < 0)
    return fail(av_failure("mp4 header", rc));
  return out;
}

Mp4Output::~Mp4Output() {
  // Without a context no file was opened yet, so there is nothing to close or remove.
  if (!format_) return;
  if (format_->pb) avio_closep(&format_->pb);
  avformat_free_context(format_);
  if (!finished_) {
    std::error_code ec;
    std::filesystem::remove(temporary_->path(), ec);
  }
}

Status Mp4Output::write(AVPacket& packet) {
  packet.stream_index = 0;
  // Writing the header may change the stream's time base, so it is read back here. With 1/1000 in
  // and 1/90000 in the file, 40 becomes 3600.
  av_packet_rescale_ts(&packet, packet_time_base_, format_->streams[0]->time_base);
  if (int rc = av_interleaved_write_frame(format_, &packet); rc < 0)
    return fail(av_failure("mp4 write", rc));
  return ok();
}

Status Mp4Output::finish() {
  if (int rc = av_write_trailer(format_); rc < 0) return fail(av_failure("mp4 index", rc));
  if (int rc = avio_closep(&format_->pb); rc < 0) return fail(av_failure("mp4 close", rc));
  std::error_code ec;
  std::filesystem::rename(temporary_->path(), target_, ec);
  if (ec) return fail(Error(ec));
  // Set only after the rename; until then the destructor removes the temporary.
  finished_ = true;
  return ok();
}

}  // namespace quarn
