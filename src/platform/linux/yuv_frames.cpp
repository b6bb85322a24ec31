/*
 * Turns captured 32-bit BGR frames into YUV 4:2:0 pictures, cropping and scaling on the way.
 * YuvPicture::make allocates the destination frame once, FrameScaler::make fixes the crop and both
 * sizes in a swscale context, and convert then runs per frame, reusing both. Failures come back as
 * errors, and whatever was allocated by then is freed by its owner.
 */
#include <cerrno>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "platform/linux/av_error.hpp"
#include "platform/linux/yuv_planes.hpp"

namespace quarn {

Result<std::unique_ptr<YuvPicture>> YuvPicture::make(VideoSize size) {
  auto planes = std::make_unique<Planes>();
  planes->frame = av_frame_alloc();
  if (!planes->frame) return fail(Error::msg("Video error: out of memory"));
  planes->frame->format = AV_PIX_FMT_YUV420P;
  planes->frame->width = static_cast<int>(size.width);
  planes->frame->height = static_cast<int>(size.height);
  // The format and both sizes must be set before this call, which derives the plane sizes from
  // them; 0 lets FFmpeg choose the alignment.
  if (int rc = av_frame_get_buffer(planes->frame, 0); rc < 0)
    return fail(av_failure("frame buffer", rc));
  return std::unique_ptr<YuvPicture>(new YuvPicture(size, std::move(planes)));
}

YuvPicture::YuvPicture(VideoSize size, std::unique_ptr<Planes> planes)
    : size_(size), planes_(std::move(planes)) {}

YuvPicture::~YuvPicture() = default;

struct FrameScaler::State {
  SwsContext* context = nullptr;
  VideoSize source;
  CaptureRect crop;
  // Freeing a null context does nothing, so a State whose context was never created can be
  // destroyed too.
  ~State() { sws_freeContext(context); }
};

Result<std::unique_ptr<FrameScaler>> FrameScaler::make(VideoSize source, CaptureRect crop,
                                                       VideoSize output) {
  if (crop.width == 0 || crop.height == 0 || crop.x + crop.width > source.width ||
      crop.y + crop.height > source.height)
    return fail(Error::msg("Video error: the crop lies outside the frame"));
  auto state = std::make_unique<State>();
  state->source = source;
  state->crop = crop;
  // Area averaging when shrinking keeps small text readable; a same-size
  // conversion only changes the colours.
  state->context =
      sws_getContext(static_cast<int>(crop.width), static_cast<int>(crop.height), AV_PIX_FMT_BGR0,
                     static_cast<int>(output.width), static_cast<int>(output.height),
                     AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr);
  if (!state->context) return fail(Error::msg("Video error: the frame size can't be converted"));
  return std::unique_ptr<FrameScaler>(new FrameScaler(std::move(state)));
}

FrameScaler::FrameScaler(std::unique_ptr<State> state) : state_(std::move(state)) {}

FrameScaler::~FrameScaler() = default;

// `out` must have the output size given to make, because the context writes that many rows and
// columns whatever the picture holds.
Status FrameScaler::convert(const std::uint8_t* bgrx, std::uint32_t stride, YuvPicture& out) {
  AVFrame* frame = out.planes().frame;
  // The encoder may still hold the last frame it was given.
  if (int rc = av_frame_make_writable(frame); rc < 0) return fail(av_failure("frame reuse", rc));
  // Cropping is only a moved start pointer, at 4 bytes a pixel: with x 10, y 2 and a stride of 400
  // it starts 2 * 400 + 10 * 4 = 840 bytes in.
  const std::uint8_t* source[1] = {bgrx + std::size_t{state_->crop.y} * stride +
                                   std::size_t{state_->crop.x} * 4};
  // The stride stays that of the full source row, however narrow the crop is.
  const int strides[1] = {static_cast<int>(stride)};
  const int rows = sws_scale(state_->context, source, strides, 0,
                             static_cast<int>(state_->crop.height), frame->data, frame->linesize);
  if (rows <= 0) return fail(Error::msg("Video error: the frame couldn't be converted"));
  return ok();
}

}  // namespace quarn
