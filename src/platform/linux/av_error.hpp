#pragma once
// FFmpeg's negative return codes as our errors, and its log kept quiet.

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>
#include <string>

#include "util/error.hpp"

namespace quarn {

inline Error av_failure(const char* step, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return Error::msg(std::string("Video error: ") + step + ": " + text);
}

// The recorder is silent: FFmpeg's own log, which libx264 fills with a
// summary for every segment, stays off.
inline void quiet_video_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace quarn
