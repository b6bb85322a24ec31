#include "capture/downscale.hpp"

#include <algorithm>
#include <vector>

namespace quarn {

namespace {

struct Span {
  std::uint32_t from, to;  // source columns or rows, `to` exclusive
};

// The source range each of `out` target cells averages: never empty, so a
// cell always has a pixel even where the scale is close to 1.
std::vector<Span> source_spans(std::uint32_t in, std::uint32_t out) {
  std::vector<Span> spans(out);
  for (std::uint32_t t = 0; t < out; ++t) {
    const auto from = static_cast<std::uint32_t>(std::uint64_t{in} * t / out);
    const auto end = static_cast<std::uint32_t>(std::uint64_t{in} * (t + 1) / out);
    spans[t] = {from, std::min(in, std::max(end, from + 1))};
  }
  return spans;
}

// Every target pixel as the mean of its box. `Sum` holds 255 times the
// largest box: 32 bits for any real window, whose divisions cost far less.
template <class Sum>
void average_boxes(const Picture& in, const std::vector<Span>& columns,
                   const std::vector<Span>& rows, std::uint8_t* target) {
  const std::size_t stride = std::size_t{in.width} * 4;
  for (const Span& row : rows) {
    for (const Span& column : columns) {
      const Sum count = Sum{row.to - row.from} * (column.to - column.from);
      const std::uint8_t* first = in.bgra.data() + row.from * stride + std::size_t{column.from} * 4;
      if (count == 1) {
        target = std::copy_n(first, 4, target);
        continue;
      }
      Sum sum[4] = {0, 0, 0, 0};
      for (std::uint32_t y = row.from; y < row.to; ++y) {
        const std::uint8_t* p = in.bgra.data() + y * stride + std::size_t{column.from} * 4;
        for (std::uint32_t x = column.from; x < column.to; ++x, p += 4)
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      for (int c = 0; c < 4; ++c) *target++ = static_cast<std::uint8_t>(sum[c] / count);
    }
  }
}

std::uint64_t widest(const std::vector<Span>& spans) {
  std::uint64_t most = 0;
  for (const Span& s : spans) most = std::max<std::uint64_t>(most, s.to - s.from);
  return most;
}

}  // namespace

PictureSize downscaled_size(PictureSize size, std::uint32_t limit) {
  const std::uint32_t longer = std::max(size.width, size.height);
  if (size.width == 0 || size.height == 0 || longer <= limit) return size;
  const auto scaled = [&](std::uint32_t edge) {
    return std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::uint64_t{limit} * edge / longer));
  };
  return {scaled(size.width), scaled(size.height)};
}

Picture downscale_rgba(const Picture& picture, std::uint32_t limit) {
  const std::uint32_t w = picture.width, h = picture.height;
  const PictureSize size = downscaled_size({w, h}, limit);
  if (size == PictureSize{w, h}) return picture;
  Picture out;
  out.width = size.width;
  out.height = size.height;
  out.bgra.resize(std::size_t{out.width} * out.height * 4);
  const std::vector<Span> columns = source_spans(w, out.width);
  const std::vector<Span> rows = source_spans(h, out.height);
  if (widest(columns) * widest(rows) <= (std::uint64_t{1} << 24))
    average_boxes<std::uint32_t>(picture, columns, rows, out.bgra.data());
  else
    average_boxes<std::uint64_t>(picture, columns, rows, out.bgra.data());
  return out;
}

}  // namespace quarn
