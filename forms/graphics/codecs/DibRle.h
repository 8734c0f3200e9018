// Run-length decoding of 4- and 8-bit DIBs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms {

// Paints the RLE stream `data` into `out` (bottom-up, as RLE bitmaps always are), looking
// up colours in `palette`, which must hold 2^bitCount entries. Pixels the stream never
// reaches (skipped by a delta or an early end of line) are left as they are in `out`.
// Data that ends early ends the picture; runs and deltas past the edges are clipped.
void DecodeRle(std::span<const std::uint8_t> data, int bitCount,
               const std::vector<std::uint32_t>& palette, Raster& out);

}  // namespace forms
