#pragma once
// H.264 video in MP4 files: the recorder's segments, written frame by frame
// from BGRX grabs, and the clips joined from them by copying the coded
// samples. The Linux build encodes in software (FFmpeg's libx264). Each
// object belongs to one thread at a time; every call blocks on the CPU or the
// disk, never on anything else.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct VideoSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const VideoSize&) const = default;
};

// A rectangle inside a grabbed frame.
struct CaptureRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CaptureRect&) const = default;
};

// Whether this machine has the H.264 encoder the segments need.
bool h264_encoder_available();

// One frame in the encoder's own layout (planar 4:2:0), reused frame after
// frame.
class YuvPicture {
 public:
  static Result<std::unique_ptr<YuvPicture>> make(VideoSize size);
  ~YuvPicture();
  VideoSize size() const { return size_; }
  struct Planes;
  Planes& planes() { return *planes_; }

 private:
  YuvPicture(VideoSize size, std::unique_ptr<Planes> planes);
  VideoSize size_;
  std::unique_ptr<Planes> planes_;
};

// Crops, scales and converts BGRX frames of one size into YuvPictures of
// another.
class FrameScaler {
 public:
  // `crop` must lie inside `source`; Msg when the sizes can't be converted.
  static Result<std::unique_ptr<FrameScaler>> make(VideoSize source, CaptureRect crop,
                                                   VideoSize output);
  ~FrameScaler();
  // `bgrx` is the whole source frame, rows `stride` bytes apart.
  Status convert(const std::uint8_t* bgrx, std::uint32_t stride, YuvPicture& out);

 private:
  struct State;
  explicit FrameScaler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

struct SegmentFormat {
  VideoSize size;              // even width and height
  std::uint32_t bit_rate = 0;  // average, bits per second
};

// One segment file: H.264 Main without B-frames (so every sample's
// presentation time is its decoding time), a declared 30/1 frame rate and
// square pixels, in MP4. The first frame written is a key frame. The file
// is written under a temporary name and appears under its own only when
// finish() succeeds; an object dropped unfinished removes what it wrote.
class SegmentWriter {
 public:
  // Msg when there is no encoder or it refuses the format; Io when the file
  // can't be made.
  static Result<std::unique_ptr<SegmentWriter>> create(const std::filesystem::path& file,
                                                       SegmentFormat format);
  ~SegmentWriter();
  // `ms` is the frame's time after the segment's start, rising.
  Status write(const YuvPicture& picture, std::int64_t ms);
  // Drains the encoder and closes the file.
  Status finish();

 private:
  struct State;
  explicit SegmentWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A segment file of a clip, with the wall-clock time of its first frame.
struct RemuxPiece {
  std::filesystem::path file;
  std::int64_t start_ms = 0;
};

// Copies the coded samples of `pieces`, in order, into one MP4 at `out`:
// each sample's time is its own time in its segment plus that segment's
// start, counted from the first segment's start on a 1/10,000,000 time base,
// each strictly after the one before; reading stops at the first sample
// after `end_ms`. The stream's parameters come from the first segment. The
// file is muxed beside `out` and renamed over it when complete: on any
// failure (a segment that can't be read, no sample written) nothing is left
// at `out` and the error is given.
Status remux_segments(const std::vector<RemuxPiece>& pieces, std::int64_t end_ms,
                      const std::filesystem::path& out);

}  // namespace quarn
