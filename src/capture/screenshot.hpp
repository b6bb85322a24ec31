#pragma once
// A memory's picture: one grab of the game window, kept as an image and a
// smaller thumbnail beside the memory's record, then the record itself.

#include <cstdint>
#include <filesystem>

#include "memories/memory.hpp"
#include "platform/window_capture.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;

// Into `folder` (made with its parents, else Io): with a picture,
// "{id}.jpg" (longer edge at most 2560, quality 90, full colour) and
// "{id}.thumb.jpg" (at most 640, scaled from that image, quality 82, colour
// halved); then the record; then the memory with the media found. A picture
// that can't be encoded is left out; a file that can't be written ends it
// with its Io error, the pictures already written left in place. Blocks on
// the encoder and the disk.
Result<Memory> save_screenshot(const std::filesystem::path& folder, Memory memory,
                               const Picture* picture);

// save_screenshot into the memories folder with the game window of `pid`
// as grabbed now, waiting at most 1.5 s for it; no window, a minimised one
// or a failed grab keeps the memory without a picture. Blocking: run it on
// the blocking pool.
Result<Memory> capture_screenshot(Memory memory, const Folders& folders, std::uint32_t pid);

}  // namespace quarn
