// A bitmap carried by a metafile record: its header is read when the picture loads, its pixels
// only when it is drawn, and a compressed one, whose few bytes may declare a huge picture, is
// sampled straight to the size it is drawn at instead of being expanded first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "forms/Types.h"
#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/DibHeader.h"

namespace forms::metafile {

class EmbeddedBitmap {
 public:
  // Reads the header. Throws EInvalidGraphic for a malformed one and EPictureTooLarge for one
  // past the pixel limit.
  EmbeddedBitmap(std::span<const std::uint8_t> dib, std::size_t pixelOffset);

  int Width() const { return header_.width; }
  int Height() const { return header_.height; }
  std::int64_t Pixels() const { return std::int64_t{Width()} * Height(); }
  // Run-length coded: its size says nothing about how many bytes it takes.
  bool Compressed() const { return header_.IsRle(); }
  std::size_t ByteSize() const { return dib_.size(); }

  // The whole bitmap at its own size. Throws EInvalidGraphic for damaged pixel data.
  Raster Decode() const;

  // The pixels `part` of `source` stretched to `size` (each the nearest source pixel, mirrored
  // as asked): what a drawing of that size shows of them, without holding a compressed bitmap
  // at its own size. Pixels its runs never reach are transparent.
  Raster Sampled(const TRect& source, Size size, const TRect& part, bool flipX, bool flipY) const;

 private:
  Raster SampledRuns(const TRect& source, Size size, const TRect& part, bool flipX,
                     bool flipY) const;

  std::vector<std::uint8_t> dib_;
  std::size_t pixelOffset_;
  DibHeader header_;
};

}  // namespace forms::metafile
