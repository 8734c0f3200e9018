// Writers of PNG files for test fixtures, through libpng's write API.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms::test {

// A PNG of the raster: RGBA when it has alpha, else RGB.
std::vector<std::uint8_t> WritePng(const forms::Raster& raster);

// A PNG whose header claims `width` x `height` (valid chunks and checksums) but whose
// image data is a stub: for checking that a size is refused before any decoding.
std::vector<std::uint8_t> WritePngHeaderOnly(std::uint32_t width, std::uint32_t height);

// An 8-bit RGB PNG of `width` x `height` whose image data (one IDAT chunk) is `deflated`;
// `interlaced`: its rows come in the seven passes of Adam7.
std::vector<std::uint8_t> WritePngRgb(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& deflated,
                                      bool interlaced = false);

}  // namespace forms::test
