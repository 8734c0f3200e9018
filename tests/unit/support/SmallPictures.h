// Small pictures for fixtures and seed files: a gradient raster whose every pixel differs from
// its neighbours, and a tiny DIB of any depth.
#pragma once

#include "forms/graphics/Raster.h"
#include "support/BmpWriter.h"

namespace forms::test {

// Colours that change along both axes; with `alpha`, opacity rising from left to right.
Raster GradientPicture(int width, int height, bool alpha = false);

// A 4 x 3 DIB of `bitCount` bits per pixel (a grey palette for 8 bits and fewer).
DibSpec SmallDib(int bitCount);

// The first `keep` bytes of `bytes`.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t keep);

}  // namespace forms::test
