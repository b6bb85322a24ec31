#pragma once
// One MP4 file with one video stream, written under a temporary name beside
// its target and renamed over it when complete: the segment writer's output
// and the clip joiner's. Dropped unfinished, it removes the temporary.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/temporaries.hpp"
#include "util/error.hpp"

namespace quarn {

class Mp4Output {
 public:
  // `stream` describes the coded video; packets given to write() carry times
  // in `packet_time_base`, and the file asks for `file_time_base`.
  static Result<std::unique_ptr<Mp4Output>> open(const std::filesystem::path& target,
                                                 const AVCodecParameters& stream,
                                                 AVRational packet_time_base,
                                                 AVRational file_time_base);
  ~Mp4Output();
  Mp4Output(const Mp4Output&) = delete;
  Mp4Output& operator=(const Mp4Output&) = delete;

  Status write(AVPacket& packet);
  // Writes the index, closes the file and renames it over the target.
  Status finish();

 private:
  Mp4Output() = default;
  std::filesystem::path target_;
  std::optional<LiveTemporary> temporary_;
  AVFormatContext* format_ = nullptr;
  AVRational packet_time_base_{1, 1000};
  bool finished_ = false;
};

}  // namespace quarn
