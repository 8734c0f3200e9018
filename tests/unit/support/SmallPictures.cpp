/*
 * Builds small pictures by formula, so that the same arguments give the same pixels each time.
 */
#include "support/SmallPictures.h"

#include <algorithm>

namespace forms::test {

Raster GradientPicture(int width, int height, bool alpha) {
  Raster raster = MakeRaster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Opacity starts at 0 and stays below 255: a width of 4 gives 0, 63, 127 and 191.
      const std::uint32_t a = alpha ? static_cast<std::uint32_t>(x * 255 / width) : 0xFF;
      raster.At(x, y) = a << 24 | (x * 40 % 256) << 16 | (y * 60 % 256) << 8 | ((x + y) * 9 % 256);
    }
  }
  raster.hasAlpha = alpha;
  return raster;
}

DibSpec SmallDib(int bitCount) {
  DibSpec spec;
  spec.width = 4;
  spec.height = 3;
  spec.bitCount = static_cast<std::uint16_t>(bitCount);
  std::vector<std::vector<std::uint32_t>> rows(3, std::vector<std::uint32_t>(4));
  for (int y = 0; y < 3; ++y) {
    // The modulo keeps indices within the depth; at 1 bit they alternate between 0 and 1. The
    // largest sum is 3 + 2 = 5, so 16 palette entries are enough even for 8 bits.
    for (int x = 0; x < 4; ++x)
      rows[y][x] = bitCount <= 8 ? (x + y) % (1u << bitCount) : 0x123456u * (x + 1) * (y + 1);
  }
  if (bitCount <= 8) {
    for (std::uint32_t i = 0; i < (1u << bitCount) && i < 16; ++i)
      spec.palette.push_back(0x101010u * i);
  }
  spec.pixels = PackRows(rows, bitCount);
  return spec;
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

}  // namespace forms::test
