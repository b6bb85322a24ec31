#pragma once
// What a YuvPicture holds on Linux: an FFmpeg frame of its own.

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/video.hpp"

namespace quarn {

struct YuvPicture::Planes {
  AVFrame* frame = nullptr;
  ~Planes() { av_frame_free(&frame); }
};

}  // namespace quarn
