#pragma once
// The title-screen panorama: the six faces of the newest installed client
// jar, copied once into the cache and served from there as plain files.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "util/error.hpp"

namespace quarn {

// A face past this is refused: real faces are well under 1 MiB, and a crafted
// jar must not make us hold more than this of one in memory.
inline constexpr std::uint64_t kPanoramaFaceCap = std::uint64_t{32} << 20;

// The paths of faces 0 to 5 of the version in `game_dir`/versions whose own
// jar was written last (the first listed among equal times), in
// `cache_dir`/panorama/<version>/. All six are taken out of the jar again
// unless all six are already there; the jar isn't opened otherwise.
// Fails with "NO_VERSION" (no folder holds its own jar), "NO_PANORAMA" (a face
// is missing from that jar), the file error (the jar or a face can't be read,
// a face can't be written) or the archive error (not a zip, or a face past
// kPanoramaFaceCap, of which nothing is written). Faces written before a
// failure stay. Blocks on the disk: call it on the blocking pool.
Result<std::vector<std::filesystem::path>> panorama_faces(const std::filesystem::path& game_dir,
                                                          const std::filesystem::path& cache_dir);

}  // namespace quarn
