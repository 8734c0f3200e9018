// A decoded picture: 32-bit pixels in memory, the common currency of every decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/LargeBuffers.h"

namespace forms {

// Width and height in pixels.
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The most pixels a decoder agrees to produce: 2^26 (for example 8192 x 8192), i.e.
// 256 MiB of 32-bit pixels. A larger picture raises EPictureTooLarge before any pixel
// buffer is allocated.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

// Pixels in a large buffer: a picture of many megapixels is written through at once.
using PixelBuffer = std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>>;

// Pixels are 0xAARRGGBB (not premultiplied), rows top to bottom, no padding between rows.
// On a little-endian machine the bytes of a pixel are B, G, R, A: the layout both
// toolkits take without conversion.
struct Raster {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // false: every alpha byte is 0xFF
  PixelBuffer pixels;

  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return width == 0 || height == 0; }
};

// A raster of the given size filled with opaque black. Throws EInvalidGraphic for a
// non-positive size and EPictureTooLarge above kMaxPicturePixels; the check is done in
// 64-bit arithmetic before anything is allocated.
Raster MakeRaster(int width, int height);

// A raster as MakeRaster makes it, but with its pixels left unset: for a decoder that sets
// every pixel before the raster is used, or throws. Its memory is then written once, row by
// row, instead of being cleared first.
Raster MakeRasterToOverwrite(int width, int height);

// Throws as MakeRaster would, without allocating: for decoders that check a header
// before they set up their own state.
void CheckRasterSize(std::int64_t width, std::int64_t height);

}  // namespace forms
