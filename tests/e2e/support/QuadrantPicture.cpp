// The quadrant picture's bytes and its expected screen colours.
#include "support/QuadrantPicture.h"

#include "support/TestBmp.h"

namespace forms::e2e {

std::string QuadrantBmp() {
  return MakeBmp24(kQuadrantPictureSide, kQuadrantPictureSide, [](int x, int y) {
    return QuadrantColour(x, y, kQuadrantPictureSide, kQuadrantPictureSide);
  });
}

std::vector<ExpectedPixel> StretchedQuadrants(int w, int h) {
  const int ix = w / 50;
  const int iy = h / 50;
  const int dx = w * 8 / 100;
  const int dy = h * 8 / 100;
  return {
      {{ix, iy}, kRed, "top-left corner"},
      {{w - 1 - ix, iy}, kGreen, "top-right corner"},
      {{ix, h - 1 - iy}, kBlue, "bottom-left corner"},
      {{w - 1 - ix, h - 1 - iy}, kYellow, "bottom-right corner"},
      {{w / 2 - dx, h / 2 - dy}, kRed, "above left of the centre"},
      {{w / 2 + dx, h / 2 - dy}, kGreen, "above right of the centre"},
      {{w / 2 - dx, h / 2 + dy}, kBlue, "below left of the centre"},
      {{w / 2 + dx, h / 2 + dy}, kYellow, "below right of the centre"},
  };
}

}  // namespace forms::e2e
