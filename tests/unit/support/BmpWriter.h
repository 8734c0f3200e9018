// Writers of BMP files and bare DIBs for test fixtures, any header version, depth or compression.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms::test {

// Everything a DIB header can say, written as given (nothing is checked, so hostile
// headers can be made as easily as good ones).
struct DibSpec {
  std::uint32_t headerSize = 40;  // 12, 16, 40, 52, 56, 64, 108, 124, or any other number
  std::int32_t width = 1;
  std::int32_t height = 1;  // as stored: negative for top-down, doubled for icon images
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;  // 0 BI_RGB, 1 RLE8, 2 RLE4, 3 BI_BITFIELDS, 6 alpha fields
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB; 3-byte entries after a 12-byte header
  // Red, green, blue (and alpha) masks: after a 40-byte header, else in the header's fields.
  std::vector<std::uint32_t> masks;
  std::vector<std::uint8_t> pixels;  // as stored: padded rows or an RLE stream
};

// Header, masks, palette and pixels, with no file header.
std::vector<std::uint8_t> WriteDib(const DibSpec& spec);

// A whole .bmp file. Its pixel offset field says where the pixels were put unless
// `pixelOffset` overrides it; `gap` bytes of filler go between the palette and the pixels.
std::vector<std::uint8_t> WriteBmp(const DibSpec& spec,
                                   std::optional<std::uint32_t> pixelOffset = std::nullopt,
                                   std::uint32_t gap = 0);

// Packs pixel values (palette indices up to 8 bits, else the stored little-endian value)
// given top row first into 32-bit padded rows, stored bottom-up unless `topDown`.
std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                                   int bitCount, bool topDown = false);

// The everyday fixtures: a 24-bit BI_RGB file (alpha dropped) and a 32-bit V5 file with
// an alpha mask that keeps the raster's alpha.
std::vector<std::uint8_t> WriteBmp24(const forms::Raster& raster);
std::vector<std::uint8_t> WriteBmp32(const forms::Raster& raster);

}  // namespace forms::test
