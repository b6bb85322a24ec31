#pragma once
// A memory's clip: the recorded seconds around its moment, joined from the
// recorder's segments without encoding again, beside the memory's record.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/clip_recorder.hpp"
#include "memories/memory.hpp"

namespace quarn {

struct Folders;
class Runtime;

struct CutOptions {
  std::chrono::milliseconds poll{250};
  std::chrono::milliseconds grace{11'000};  // past after_ms, for a game that stopped
};

// Waits until the recorder has a segment ending at or after `at` +
// after_ms, or grace + after_ms have passed, then joins the chosen run into
// "{id}.mp4" of the memories folder, deletes the oldest clips that aren't
// favourites while the clips take more than clipsMaxMb, and gives the
// memory with its clip. Nothing when no segment fits, the join fails (no
// file is left), the clip itself had to go, or the memory can't be read.
// Call from a runtime worker: the wait holds no thread of `runtime`'s
// blocking pool, which runs only the join and the budget.
std::optional<Memory> cut_clip(const std::string& id, ClipRecorderHandle recorder,
                               const Folders& folders, Runtime& runtime, std::int64_t at,
                               CutOptions options = {});

// The space rule alone: deletes the clip files over `limit_bytes` in the
// memories `folder`. Blocks on the disk.
void enforce_clip_budget(const std::filesystem::path& folder, std::uint64_t limit_bytes);

}  // namespace quarn
