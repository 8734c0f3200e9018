// The quadrant picture's bytes and its expected screen colours.
#include "support/QuadrantPicture.h"

#include "support/JpegWriter.h"
#include "support/TestBmp.h"
#include "support/TiffWriter.h"

namespace forms::e2e {

// Encodes one four-colour square in three formats and lists where its colours should appear on
// screen. The BMP takes its colours from QuadrantColour, the JPEG and TIFF from test::Quadrants,
// and the expected points from the named constants, so a change of colour or layout has to be made
// in all of them.
std::string QuadrantBmp() {
  return MakeBmp24(kQuadrantPictureSide, kQuadrantPictureSide, [](int x, int y) {
    return QuadrantColour(x, y, kQuadrantPictureSide, kQuadrantPictureSide);
  });
}

std::string QuadrantJpeg() {
  test::JpegOptions options;
  options.sampling = test::JpegSampling::k444;
  options.quality = 95;
  const int side = kQuadrantPictureSide;
  const auto bytes = test::WriteJpeg(
      side, side, test::Quadrants(side, side, 0xff0000, 0x00ff00, 0x0000ff, 0xffff00), options);
  return std::string(bytes.begin(), bytes.end());
}

std::string QuadrantTiff() {
  const int side = kQuadrantPictureSide;
  const auto colour = test::Quadrants(side, side, 0xff0000, 0x00ff00, 0x0000ff, 0xffff00);
  Raster raster = MakeRaster(side, side);
  for (int y = 0; y < side; ++y) {
    // The colour fills the lower three bytes and the top byte is set to 0xFF: red 0xff0000 is
    // stored as 0xFFFF0000.
    for (int x = 0; x < side; ++x) raster.At(x, y) = 0xFF000000u | colour(x, y);
  }
  const auto bytes = test::WriteTiff({test::TiffPage{raster}});
  return std::string(bytes.begin(), bytes.end());
}

std::vector<ExpectedPixel> StretchedQuadrants(int w, int h) {
  // Integer division rounds down. On 1920x1080 the insets are 38 and 21 and the centre offsets 153
  // and 86, so red is expected at (38,21) and (807,454), and green at (1881,21).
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
