/*
 * Reads a JPEG's size and chroma subsampling from its header with TurboJPEG, without decoding the
 * pixels.
 */
#include "support/jpeg_facts.hpp"

#include <turbojpeg.h>

namespace quarn::testing {

std::optional<JpegFacts> jpeg_facts(std::string_view bytes) {
  tjhandle decoder = tjInitDecompress();
  if (!decoder) return std::nullopt;
  JpegFacts facts;
  int colorspace = 0;
  const int failed =
      tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<unsigned long>(bytes.size()), &facts.width, &facts.height,
                          &facts.subsampling, &colorspace);
  // Destroyed before the result is checked, so the handle is freed on both ways out.
  tjDestroy(decoder);
  if (failed != 0) return std::nullopt;
  return facts;
}

}  // namespace quarn::testing
