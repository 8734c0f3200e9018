// The four-colour test picture and where its colours land once stretched over the screen.
#pragma once

#include <string>
#include <vector>

#include "support/ScreenPixels.h"

namespace forms::e2e {

// Quadrants of 16x16 pixels: whole JPEG blocks, so lossy copies keep flat colours.
inline constexpr int kQuadrantPictureSide = 32;

// A 24-bit BMP of kQuadrantPictureSide square: red, green / blue, yellow (see QuadrantColour).
std::string QuadrantBmp();

// The same picture as a baseline JPEG (4:4:4, quality 95).
std::string QuadrantJpeg();

// The same picture as an uncompressed RGB TIFF.
std::string QuadrantTiff();

// Points a little inside each corner and on both sides of the centre lines of a
// width x height screen, clear of any smoothing a scaler may apply across a boundary.
std::vector<ExpectedPixel> StretchedQuadrants(int width, int height);

}  // namespace forms::e2e
