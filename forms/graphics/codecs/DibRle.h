// Run-length decoding of 4- and 8-bit DIBs.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes the RLE stream of `count` bytes at `offset` in `source` for a picture of `width` x
// `height` and hands its rows to `rows`, bottom row first, as RLE bitmaps are stored. Colours
// are looked up in `palette`, which must hold 2^bitCount entries. Pixels the stream never
// reaches (skipped by a delta, an early end of line or the end of the data) are transparent.
// Data that ends early ends the picture; runs and deltas past the edges are clipped. Only one
// row of the picture is held at a time.
void DecodeRle(ByteSource& source, std::uint64_t offset, std::uint64_t count, int bitCount,
               const std::vector<std::uint32_t>& palette, int width, int height, RowShrinker& rows);

}  // namespace forms
