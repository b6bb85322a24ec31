#pragma once
// The PNG rules every skin meets, and the data-URL form in which skin and cape
// images travel to the UI.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size in a PNG's header: at least 24 bytes, the signature, "IHDR" at
// byte 12, then width and height big-endian. Nothing for anything else.
std::optional<PngSize> png_size(std::string_view bytes);

// Only the header is examined: the signature, "IHDR" at byte 12, and a size
// of 64×64 or 64×32. Msg "That file isn't a PNG image." or "Minecraft skins
// must be 64×64 or 64×32 pixels; this image is {w}×{h}.".
Status check_skin_png(std::string_view bytes);

// The most bytes a skin may hold, from a file or a data URL: a 64×64 PNG is a
// few kilobytes.
inline constexpr std::uint64_t kMaxSkinBytes = std::uint64_t{1} << 20;

// Whether the bytes are a whole PNG: its chunks complete up to IEND, each
// with its checksum, a header of a known pixel format, and image data that
// inflates to exactly the rows that header asks for, each led by a known
// filter. A file cut short after its header is not.
bool png_decodes(std::string_view bytes);

// "data:image/png;base64," and the standard base64 of the bytes.
std::string png_data_url(std::string_view bytes);

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

}  // namespace quarn
