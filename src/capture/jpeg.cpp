/*
 * Compresses a picture in one TurboJPEG call, with the encoder and its output buffer held by
 * owners that free them on every return.
 */
#include "capture/jpeg.hpp"

#include <turbojpeg.h>

#include <memory>

namespace quarn {

namespace {

struct TurboDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct TurboBuffer {
  unsigned char* data = nullptr;
  ~TurboBuffer() { tjFree(data); }
};

}  // namespace

Result<std::string> encode_jpeg(const Picture& picture, int quality, ChromaSampling sampling) {
  // The encoder reads height rows of width × 4 bytes, so a shorter buffer would be read past its
  // end.
  if (picture.width == 0 || picture.height == 0 ||
      picture.bgra.size() != std::size_t{picture.width} * picture.height * 4)
    return fail(Error::msg("The picture is empty or incomplete."));
  std::unique_ptr<void, TurboDeleter> encoder(tjInitCompress());
  if (!encoder) return fail(Error::msg(tjGetErrorStr2(nullptr)));
  TurboBuffer out;
  unsigned long size = 0;
  const int subsampling = sampling == ChromaSampling::Full ? TJSAMP_444 : TJSAMP_420;
  // The 0 after the width is the row pitch and means rows without padding. A null `out.data` lets
  // the library allocate the buffer, which is why tjFree releases it.
  if (tjCompress2(encoder.get(), picture.bgra.data(), static_cast<int>(picture.width), 0,
                  static_cast<int>(picture.height), TJPF_BGRA, &out.data, &size, subsampling,
                  quality, 0) != 0)
    return fail(Error::msg(tjGetErrorStr2(encoder.get())));
  return std::string(reinterpret_cast<const char*>(out.data), size);
}

}  // namespace quarn
