#pragma once
// What a JPEG file's header says, read back with TurboJPEG.

#include <optional>
#include <string_view>

namespace quarn::testing {

struct JpegFacts {
  int width = 0;
  int height = 0;
  int subsampling = -1;  // TJSAMP_444, TJSAMP_420, ...
};

// None when the bytes are not a JPEG the decoder can read the header of.
std::optional<JpegFacts> jpeg_facts(std::string_view bytes);

}  // namespace quarn::testing
