// Embedded bitmaps, decoded whole or sampled at the size they are drawn at.
#include "forms/graphics/metafile/EmbeddedBitmap.h"

#include <algorithm>
#include <utility>

#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteReader.h"

namespace forms::metafile {
namespace {

// For each pixel of `part` along one axis, the source pixel the nearest-pixel stretch of
// [first, first + count) onto `size` pixels takes, as (source, part index) pairs sorted by
// source, so the part pixels a source run reaches are found by a binary search.
std::vector<std::pair<int, int>> Samples(int first, int count, int size, int partFirst, int partEnd,
                                         bool flip) {
  std::vector<std::pair<int, int>> samples;
  samples.reserve(static_cast<std::size_t>(partEnd - partFirst));
  for (int t = partFirst; t < partEnd; ++t) {
    auto s = static_cast<int>((std::int64_t{t} * 2 + 1) * count / (std::int64_t{size} * 2));
    if (flip) s = count - 1 - s;
    samples.emplace_back(first + s, t - partFirst);
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

// The pairs whose source lies in [from, to).
std::span<const std::pair<int, int>> Reached(const std::vector<std::pair<int, int>>& samples,
                                             std::int64_t from, std::int64_t to) {
  const auto below = [](const std::pair<int, int>& s, std::int64_t v) { return s.first < v; };
  const auto begin = std::lower_bound(samples.begin(), samples.end(), from, below);
  const auto end = std::lower_bound(begin, samples.end(), to, below);
  return {begin, end};
}

// Colours for every index a 4- or 8-bit pixel can hold; entries the file lacks are black.
std::vector<std::uint32_t> Palette(std::span<const std::uint8_t> dib, const DibHeader& h,
                                   std::size_t pixelOffset) {
  std::vector<std::uint32_t> palette(std::size_t{1} << h.bitCount, 0xFF000000u);
  const std::uint64_t end = std::min<std::uint64_t>(dib.size(), pixelOffset);
  for (std::size_t i = 0; i < palette.size() && i < h.paletteEntries; ++i) {
    const std::uint64_t at = h.paletteOffset + i * h.paletteEntrySize;
    if (at + 3 > end) break;
    palette[i] = 0xFF000000u | (std::uint32_t{dib[at + 2]} << 16) |
                 (std::uint32_t{dib[at + 1]} << 8) | dib[at];
  }
  return palette;
}

}  // namespace

EmbeddedBitmap::EmbeddedBitmap(std::span<const std::uint8_t> dib, std::size_t pixelOffset)
    : dib_(dib.begin(), dib.end()),
      pixelOffset_(pixelOffset),
      header_(ParseDibHeader(ByteReader(dib_, "bitmap"), DibKind::Plain)) {
  if (pixelOffset_ < header_.paletteOffset || pixelOffset_ >= dib_.size()) {
    pixelOffset_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(header_.PixelOffsetAfterPalette(), dib_.size()));
  }
}

Raster EmbeddedBitmap::Decode() const { return DecodeDib(dib_, DibKind::Plain, pixelOffset_); }

Raster EmbeddedBitmap::Sampled(const TRect& source, Size size, const TRect& part, bool flipX,
                               bool flipY) const {
  if (Compressed()) return SampledRuns(source, size, part, flipX, flipY);
  const Raster whole = Decode();
  Raster out = MakeRaster(part.Width(), part.Height());
  out.hasAlpha = whole.hasAlpha;
  const auto columns =
      Samples(source.left, source.Width(), size.width, part.left, part.right, flipX);
  for (const auto& [sy, y] :
       Samples(source.top, source.Height(), size.height, part.top, part.bottom, flipY)) {
    for (const auto& [sx, x] : columns) out.At(x, y) = whole.At(sx, sy);
  }
  return out;
}

// Walks the runs as the decoder does (rows from the bottom, escapes for end of line, end of
// bitmap, delta and literal pixels), writing each run only to the part pixels that sample it.
Raster EmbeddedBitmap::SampledRuns(const TRect& source, Size size, const TRect& part, bool flipX,
                                   bool flipY) const {
  Raster out = MakeRaster(part.Width(), part.Height());
  std::fill(out.pixels.begin(), out.pixels.end(), 0u);
  out.hasAlpha = true;
  const auto columns =
      Samples(source.left, source.Width(), size.width, part.left, part.right, flipX);
  const auto rows = Samples(source.top, source.Height(), size.height, part.top, part.bottom, flipY);
  const std::vector<std::uint32_t> palette = Palette(dib_, header_, pixelOffset_);
  const bool rle4 = header_.bitCount == 4;
  const auto data = std::span<const std::uint8_t>(dib_).subspan(pixelOffset_);
  std::size_t pos = 0;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Pixels [x, x + count) of the current row, the i-th taking the colour index(i).
  const auto put = [&](std::int64_t count, const auto& index) {
    const std::int64_t row = header_.height - 1 - y;
    for (const auto& [sy, ty] : Reached(rows, row, row + 1)) {
      for (const auto& [sx, tx] : Reached(columns, x, x + count)) {
        out.At(tx, ty) = palette[index(sx - x)];
      }
    }
    x += count;
  };
  const auto available = [&](std::size_t count) { return count <= data.size() - pos; };
  while (available(2) && y < header_.height) {
    const std::uint8_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      put(count,
          [&](std::int64_t i) { return rle4 ? (i % 2 ? value & 0x0F : value >> 4) : value; });
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (!available(2)) break;
      x += data[pos];
      y += data[pos + 1];
      pos += 2;
    } else {
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      const std::size_t stored = std::min(bytes, data.size() - pos);
      const auto literal = data.subspan(pos, stored);
      const std::int64_t pixels =
          rle4 ? std::min<std::int64_t>(value, stored * 2) : static_cast<std::int64_t>(stored);
      put(pixels, [&](std::int64_t i) {
        return rle4 ? (i % 2 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i];
      });
      const std::size_t padded = bytes + (bytes & 1);
      pos = available(padded) ? pos + padded : data.size();
    }
  }
  return out;
}

}  // namespace forms::metafile
