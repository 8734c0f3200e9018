// Tiny uncompressed 24-bit BMP files for test pictures.
#pragma once

#include <functional>
#include <string>

#include "support/Rgb.h"

namespace forms::e2e {

// A bottom-up BITMAPINFOHEADER file of `width` x `height`; `pixel(x, y)` gives the colour
// with y = 0 the top row.
std::string MakeBmp24(int width, int height, const std::function<Rgb(int, int)>& pixel);

// Quadrants red (top left), green (top right), blue (bottom left), yellow (bottom right).
Rgb QuadrantColour(int x, int y, int width, int height);

}  // namespace forms::e2e
