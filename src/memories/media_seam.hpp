#pragma once
// Where saving a memory reaches the capture subsystem for its picture and
// its clip.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "memories/memory.hpp"
#include "util/error.hpp"

namespace quarn {

struct ClipRecorder;
struct Folders;
class Runtime;

struct MediaSeam {
  // Takes the picture of the game window of `pid`, writes it, then the
  // record, and gives the memory with its media. Blocking: run it on the
  // blocking pool.
  std::function<Result<Memory>(Memory, const Folders&, std::uint32_t pid)> capture_screenshot;
  // Cuts the clip around `at` from the recorder's segments and gives the
  // memory with its clip, or nothing. Waits for the recording to pass the
  // clip's end: call it from a runtime worker, never the blocking pool.
  std::function<std::optional<Memory>(const std::string& id, std::shared_ptr<ClipRecorder>,
                                      const Folders&, Runtime&, std::int64_t at)>
      cut_clip;
};

}  // namespace quarn
