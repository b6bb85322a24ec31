/*
 * Grabs the game window and stores it as an image, a thumbnail and a record, in that order. A
 * missing picture doesn't lose the memory, but a failed write returns before the record is
 * written.
 */
#include "capture/screenshot.hpp"

#include "capture/downscale.hpp"
#include "capture/jpeg.hpp"
#include "memories/memories_folder.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"

namespace quarn {

namespace {

constexpr std::uint32_t kImageEdge = 2560;
constexpr std::uint32_t kThumbEdge = 640;

// Encodes and writes one picture; an encoding failure only leaves it out.
Status write_picture(const std::filesystem::path& file, const Picture& picture, int quality,
                     ChromaSampling sampling) {
  auto jpeg = encode_jpeg(picture, quality, sampling);
  if (!jpeg) return ok();
  return write_atomic(file, *jpeg, Durability::Record);
}

}  // namespace

Result<Memory> save_screenshot(const std::filesystem::path& folder, Memory memory,
                               const Picture* picture) {
  TRY(make_dirs(folder));
  if (picture) {
    // The thumbnail is made from this reduced image: 3840 × 2160 becomes 2560 × 1440, then 640 ×
    // 360.
    const Picture image = downscale_rgba(*picture, kImageEdge);
    TRY(write_picture(folder / (memory.id + ".jpg"), image, 90, ChromaSampling::Full));
    TRY(write_picture(folder / (memory.id + ".thumb.jpg"), downscale_rgba(image, kThumbEdge), 82,
                      ChromaSampling::Half));
  }
  TRY(write_memory(folder, memory));
  // Comes last because it looks for the media files in the folder.
  return attach_memory_media(folder, std::move(memory));
}

Result<Memory> capture_screenshot(Memory memory, const Folders& folders, std::uint32_t pid) {
  const Grab grab = grab_game_window(pid, std::chrono::milliseconds(1500));
  const bool taken = grab.outcome == GrabOutcome::Taken;
  // The pointer refers to the local grab, which outlives the call.
  return save_screenshot(memories_dir(folders), std::move(memory), taken ? &grab.picture : nullptr);
}

}  // namespace quarn
