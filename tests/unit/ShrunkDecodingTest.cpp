// Pictures read from their files into a raster no larger than the screen: every format's rows
// are averaged block by block as they are decoded, whichever order they are stored in, and the
// graphic still reports the picture's own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/Bitmap.h"
#include "forms/graphics/Icon.h"
#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/WICImage.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/JpegDecoder.h"
#include "forms/graphics/codecs/RowShrinker.h"
#include "forms/graphics/codecs/TiffDecoder.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/JpegWriter.h"
#include "support/Platform.h"
#include "support/PngWriter.h"
#include "support/SmallPictures.h"
#include "support/TempFolder.h"
#include "support/TiffWriter.h"

namespace forms {
namespace {

// The reference: each pixel of a `size` raster the mean of the area of `full` it covers, a
// picture pixel cut by its edges counting with the part inside (for opaque pictures, where
// weighting by alpha changes nothing).
Raster AreaMeans(const Raster& full, Size size) {
  const double sx = double(full.width) / size.width, sy = double(full.height) / size.height;
  const auto overlap = [](double start, double end, int pixel) {
    return std::max(0.0, std::min(end, pixel + 1.0) - std::max(start, double(pixel)));
  };
  Raster out = MakeRaster(size.width, size.height);
  for (int oy = 0; oy < size.height; ++oy) {
    for (int ox = 0; ox < size.width; ++ox) {
      double sum[3] = {}, area = 0;
      for (int y = static_cast<int>(oy * sy); y < std::min(full.height, int((oy + 1) * sy) + 1);
           ++y) {
        const double wy = overlap(oy * sy, (oy + 1) * sy, y);
        for (int x = static_cast<int>(ox * sx); x < std::min(full.width, int((ox + 1) * sx) + 1);
             ++x) {
          const double weight = wy * overlap(ox * sx, (ox + 1) * sx, x);
          for (int c = 0; c < 3; ++c) sum[c] += weight * ((full.At(x, y) >> (8 * c)) & 0xFF);
          area += weight;
        }
      }
      std::uint32_t pixel = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        pixel |= static_cast<std::uint32_t>(std::lround(sum[c] / area)) << (8 * c);
      }
      out.At(ox, oy) = pixel;
    }
  }
  return out;
}

// Equal up to rounding: no colour channel off by more than one.
bool NearPixel(std::uint32_t a, std::uint32_t e) {
  bool near = (a >> 24) == (e >> 24);
  for (int c = 0; c < 3; ++c) {
    near = near && std::abs(int((a >> (8 * c)) & 0xFF) - int((e >> (8 * c)) & 0xFF)) <= 1;
  }
  return near;
}

void ExpectSameRaster(const Raster& actual, const Raster& expected) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int differing = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const std::uint32_t a = actual.At(x, y), e = expected.At(x, y);
      if (!NearPixel(a, e) && ++differing <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << a << " instead of "
                      << e;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

struct ShrinkCase {
  const char* name;
  Size picture;
  Size cover;
  Size expected;
};

class RowShrinkerSizeTest : public ::testing::TestWithParam<ShrinkCase> {};

// Both directions give the area means; an axis the cover does not reduce is kept as it is.
TEST_P(RowShrinkerSizeTest, AveragesBlocksInEitherRowOrder) {
  const ShrinkCase& c = GetParam();
  const Raster full = test::GradientPicture(c.picture.width, c.picture.height);
  for (const bool upwards : {false, true}) {
    RowShrinker rows(c.picture, c.cover, true);
    for (int i = 0; i < full.height; ++i) {
      const int y = upwards ? full.height - 1 - i : i;
      rows.AddRow(y, full.pixels.data() + static_cast<std::size_t>(y) * full.width);
    }
    const ShrunkPicture shrunk = rows.Finish();
    EXPECT_EQ(shrunk.size, c.picture);
    ExpectSameRaster(shrunk.raster, AreaMeans(full, c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RowShrinkerSizeTest,
                         ::testing::Values(ShrinkCase{"both", {40, 30}, {8, 6}, {8, 6}},
                                           ShrinkCase{"uneven", {37, 23}, {10, 7}, {10, 7}},
                                           ShrinkCase{"onlyWidth", {40, 5}, {8, 6}, {8, 5}},
                                           ShrinkCase{"onlyHeight", {5, 30}, {8, 6}, {5, 6}},
                                           ShrinkCase{"smaller", {5, 4}, {8, 6}, {5, 4}},
                                           // Rows weigh more than 16 bits hold.
                                           ShrinkCase{
                                               "tallNarrowed", {3, 70000}, {2, 70000}, {2, 70000}},
                                           ShrinkCase{"noCover", {40, 30}, {}, {40, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowShrinker, TransparentPixelsLendNoColour) {
  RowShrinker rows({2, 1}, {1, 1}, false);
  const std::uint32_t pixels[] = {0xFF204060u, 0x00FFFFFFu};
  rows.AddRow(0, pixels);
  EXPECT_EQ(rows.Finish().raster.At(0, 0), 0x80204060u);
  // Three pixels into two: the middle one counts half in each.
  RowShrinker thirds({3, 1}, {2, 1}, true);
  const std::uint32_t grey[] = {0xFF000000u, 0xFF606060u, 0xFFC0C0C0u};
  thirds.AddRow(0, grey);
  const Raster two = thirds.Finish().raster;
  EXPECT_EQ(two.At(0, 0), 0xFF202020u);
  EXPECT_EQ(two.At(1, 0), 0xFFA0A0A0u);
  RowShrinker clear({2, 1}, {1, 1}, false);
  const std::uint32_t none[] = {0x00102030u, 0x00302010u};
  clear.AddRow(0, none);
  EXPECT_EQ(clear.Finish().raster.At(0, 0), 0x00202020u) << "keeps the colour it has";
}

// A row fed in pieces (of any widths, each reaching into one or two output pixels) gives the
// same means as the row fed whole.
TEST(RowShrinker, RowsInPiecesAverageAsWholeRows) {
  const Raster full = test::GradientPicture(101, 9, true);
  RowShrinker whole({101, 9}, {10, 3}, false), pieces({101, 9}, {10, 3}, false);
  ASSERT_TRUE(pieces.TakesPieces());
  for (int y = 0; y < full.height; ++y) {
    const std::uint32_t* row = full.pixels.data() + static_cast<std::size_t>(y) * full.width;
    whole.AddRow(y, row);
    for (int x = 0, width = 1; x < full.width; x += width, width = width % 13 + 3) {
      pieces.AddRowPiece(y, x, row + x, std::min(width, full.width - x));
    }
  }
  const Raster expected = whole.Finish().raster;
  const Raster actual = pieces.Finish().raster;
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
  EXPECT_EQ(actual.pixels, expected.pixels);
}

class ShrunkFileTest : public ::testing::Test {
 protected:
  void SetUp() override { JPEGDefaults.coverSize = kCover; }
  void TearDown() override { JPEGDefaults.coverSize = {}; }

  // Loads `bytes` from a file into `graphic` and checks it against the full decode.
  void ExpectShrunkFromFile(TGraphic& graphic, const std::vector<std::uint8_t>& bytes,
                            const Raster& full) {
    const auto path = (folder_.Path() / "picture").string();
    test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
    graphic.LoadFromFile(path);
    EXPECT_EQ(graphic.Width(), full.width);
    EXPECT_EQ(graphic.Height(), full.height);
    ExpectSameRaster(*graphic.PixelData(),
                     AreaMeans(full, ShrunkSize({full.width, full.height}, kCover)));
  }

  static constexpr Size kCover{64, 48};
  test::TempFolder folder_;
};

// Large enough that the file is read through several windows.
constexpr int kWidth = 700, kHeight = 520;

TEST_F(ShrunkFileTest, BitmapRowsBottomUpAndTopDown) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  for (const bool topDown : {false, true}) {
    test::DibSpec spec;
    spec.width = kWidth;
    spec.height = topDown ? -kHeight : kHeight;
    std::vector<std::vector<std::uint32_t>> rows(kHeight, std::vector<std::uint32_t>(kWidth));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) rows[y][x] = picture.At(x, y) & 0xFFFFFF;
    }
    spec.pixels = test::PackRows(rows, 24, topDown);
    TBitmap bitmap;
    ExpectShrunkFromFile(bitmap, test::WriteBmp(spec), picture);
  }
}

TEST_F(ShrunkFileTest, RunLengthBitmapKeepsItsUnpaintedPixelsTransparent) {
  // Rows of runs in 16 grey levels; the top rows are never reached.
  test::DibSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.bitCount = 8;
  spec.compression = 1;
  for (std::uint32_t i = 0; i < 16; ++i) spec.palette.push_back(0x111111u * i);
  for (int y = 0; y < kHeight - 100; ++y) {
    for (int x = 0; x < kWidth; x += 100) {
      spec.pixels.push_back(100);
      spec.pixels.push_back(static_cast<std::uint8_t>((x / 100 + y / 50) % 16));
    }
    spec.pixels.push_back(0);
    spec.pixels.push_back(0);
  }
  spec.pixels.push_back(0);
  spec.pixels.push_back(1);
  const auto bytes = test::WriteBmp(spec);
  const Raster full = DecodeBmp(bytes);
  TBitmap bitmap;
  const auto path = (folder_.Path() / "rle.bmp").string();
  test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
  bitmap.LoadFromFile(path);
  const Raster& shrunk = *bitmap.PixelData();
  ASSERT_EQ(shrunk.width, kCover.width);
  ASSERT_EQ(shrunk.height, kCover.height);
  EXPECT_TRUE(shrunk.hasAlpha);
  EXPECT_EQ(shrunk.At(0, 0) >> 24, 0u) << "the rows the stream never reached";
  // Opaque where every covered pixel was painted: the area means of the full decode.
  const Raster means = AreaMeans(full, {kCover.width, kCover.height});
  for (const auto& [x, y] : {std::pair{3, kCover.height - 1}, std::pair{40, 30}}) {
    EXPECT_TRUE(NearPixel(shrunk.At(x, y), means.At(x, y)))
        << std::hex << shrunk.At(x, y) << " instead of " << means.At(x, y);
  }
}

// On Windows the system's imaging component scales TIFF files and PNG icons while it decodes
// them; Wine's takes the nearest pixel where Windows' averages, so its pixels are no area means.
constexpr const char* kWineScalesByNearestPixel =
    "Wine's imaging component scales by the nearest pixel, not by the area means";

TEST_F(ShrunkFileTest, TiffStripsTilesAndBottomUpOrientation) {
  if (test::RunningUnderWine()) GTEST_SKIP() << kWineScalesByNearestPixel;
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  const test::TiffPage pages[] = {
      {picture, test::TiffKind::kRgb, 1, 1, 0, 0},        // libtiff's default strips
      {picture, test::TiffKind::kRgb, 8, 1, kHeight, 0},  // one deflated strip
      {picture, test::TiffKind::kRgb, 8, 1, 0, 64},       // tiles
      {picture, test::TiffKind::kRgb, 1, 4, 16, 0},       // stored bottom row first
  };
  for (const test::TiffPage& page : pages) {
    SCOPED_TRACE("compression " + std::to_string(page.compression) + ", orientation " +
                 std::to_string(page.orientation));
    TWICImage tiff;
    ExpectShrunkFromFile(tiff, test::WriteTiff({page}), picture);
  }
}

// Rows wider than a decoder converts at once are converted and averaged in pieces, opaque or
// not.
TEST_F(ShrunkFileTest, TiffRowsWiderThanAPieceAreAveragedPieceByPiece) {
  if (test::RunningUnderWine()) GTEST_SKIP() << kWineScalesByNearestPixel;
  const Raster picture = test::GradientPicture(600000, 3);
  for (const test::TiffKind kind : {test::TiffKind::kRgb, test::TiffKind::kRgba}) {
    test::TiffPage page{picture, kind, 8, 1, 0, 0};
    TWICImage tiff;
    ExpectShrunkFromFile(tiff, test::WriteTiff({page}), picture);
  }
}

TEST_F(ShrunkFileTest, IconEntriesPngAndBitmap) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  for (const bool png : {true, false}) {
    SCOPED_TRACE(png ? "PNG entry" : "bitmap entry");
    if (png && test::RunningUnderWine()) {
      std::cout << "PNG entry left out: " << kWineScalesByNearestPixel << "\n";
      continue;
    }
    TIcon icon;
    const auto entry = png ? test::WritePng(picture) : test::WriteIconDib32(picture);
    ExpectShrunkFromFile(icon, test::WriteIco({test::IcoEntry(0, 32, entry)}), picture);
  }
}

TEST_F(ShrunkFileTest, BrokenFileKeepsThePreviousPicture) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  TBitmap bitmap;
  ExpectShrunkFromFile(bitmap, test::WriteBmp24(picture), picture);
  const auto path = (folder_.Path() / "broken.bmp").string();
  const auto broken = test::Truncated(test::WriteBmp24(picture), 5000);
  test::WriteAll(path, std::string(broken.begin(), broken.end()));
  EXPECT_THROW(bitmap.LoadFromFile(path), EInvalidGraphic);
  EXPECT_EQ(bitmap.Width(), kWidth);
  EXPECT_EQ(bitmap.PixelData()->width, kCover.width);
}

// JPEG rows are averaged after libjpeg's own scale; a height below the cover's keeps the full
// scale, so the result is the area means of the full decode.
TEST_F(ShrunkFileTest, JpegRowsAveragedAfterTheirScale) {
  const auto bytes = test::WriteJpeg(kWidth, 40, test::PhotoLike(kWidth, 40));
  TJPEGImage jpeg;
  ExpectShrunkFromFile(jpeg, bytes, DecodeJpeg(bytes));
}

// The checks before a JPEG file is decoded leave the previous picture: the file-size limit and
// a broken header.
TEST_F(ShrunkFileTest, JpegRefusedKeepsThePreviousPicture) {
  const auto bytes = test::WriteJpeg(kWidth, 40, test::PhotoLike(kWidth, 40));
  TJPEGImage jpeg;
  ExpectShrunkFromFile(jpeg, bytes, DecodeJpeg(bytes));
  const auto tooLarge = folder_.Path() / "large.jpg";
  test::WriteAll(tooLarge.string(), std::string(bytes.begin(), bytes.end()));
  std::filesystem::resize_file(tooLarge, kMaxPictureFileBytes + 1);  // sparse: costs no disk
  EXPECT_THROW(jpeg.LoadFromFile(tooLarge.string()), EReadError);
  const auto broken = (folder_.Path() / "broken.jpg").string();
  test::WriteAll(broken, std::string(bytes.begin(), bytes.begin() + 100));
  EXPECT_THROW(jpeg.LoadFromFile(broken), EInvalidGraphic);
  EXPECT_EQ(jpeg.Width(), kWidth);
  EXPECT_EQ(jpeg.PixelData()->width, kCover.width);
}

}  // namespace
}  // namespace forms
