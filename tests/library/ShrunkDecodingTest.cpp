// Pictures read from their files into a raster no larger than the screen: every format's rows
// are averaged block by block as they are decoded, whichever order they are stored in, and the
// graphic still reports the picture's own size.
#include <gtest/gtest.h>

#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/Bitmap.h"
#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/WICImage.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/RowShrinker.h"
#include "forms/graphics/codecs/TiffDecoder.h"
#include "support/BmpWriter.h"
#include "support/SmallPictures.h"
#include "support/TempFolder.h"
#include "support/TiffWriter.h"

namespace forms {
namespace {

// The reference: each pixel of a `size` raster the plain mean of the block of `full` it
// covers (for opaque pictures, where weighting by alpha changes nothing).
Raster BlockMeans(const Raster& full, Size size) {
  // Block edges are floored products, so one block ends where the next begins and no pixel is
  // skipped or counted twice. For 37 pixels into 10 the edges run 0, 3, 7, 11 and so on up to 37.
  // The products are taken in 64 bits so that large sizes cannot overflow.
  Raster out = MakeRaster(size.width, size.height);
  for (int oy = 0; oy < size.height; ++oy) {
    const int y0 = static_cast<int>(std::int64_t{oy} * full.height / size.height);
    const int y1 = static_cast<int>(std::int64_t{oy + 1} * full.height / size.height);
    for (int ox = 0; ox < size.width; ++ox) {
      const int x0 = static_cast<int>(std::int64_t{ox} * full.width / size.width);
      const int x1 = static_cast<int>(std::int64_t{ox + 1} * full.width / size.width);
      std::uint64_t sum[3] = {};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          for (int c = 0; c < 3; ++c) sum[c] += (full.At(x, y) >> (8 * c)) & 0xFF;
        }
      }
      // Not zero as long as `size` exceeds `full` on neither axis. Five pixels spread over eight
      // would make the first block 0 to 0, and the mean would divide by zero.
      const std::uint64_t n = std::uint64_t(x1 - x0) * (y1 - y0);
      std::uint32_t pixel = 0xFF000000u;
      // Adding half of n before dividing rounds to the nearest value, halves upwards: a sum of 10
      // over 4 pixels gives (10 + 2) / 4 = 3.
      for (int c = 0; c < 3; ++c)
        pixel |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
      out.At(ox, oy) = pixel;
    }
  }
  return out;
}

// The size assertions return from this helper before the loops could read outside the smaller
// raster, but the calling test goes on. The first three differing pixels are printed, and the rest
// are only counted.
void ExpectSameRaster(const Raster& actual, const Raster& expected) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int differing = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (actual.At(x, y) != expected.At(x, y) && ++differing <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << actual.At(x, y)
                      << " instead of " << expected.At(x, y);
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// `cover` limits each axis on its own, and an empty one means no shrinking. `expected` is the
// raster's size, while the picture still reports `picture`.
struct ShrinkCase {
  const char* name;
  Size picture;
  Size cover;
  Size expected;
};

class RowShrinkerSizeTest : public ::testing::TestWithParam<ShrinkCase> {};

// Both directions give the block means; an axis the cover does not reduce is kept as it is.
TEST_P(RowShrinkerSizeTest, AveragesBlocksInEitherRowOrder) {
  const ShrinkCase& c = GetParam();
  const Raster full = test::GradientPicture(c.picture.width, c.picture.height);
  for (const bool upwards : {false, true}) {
    // A new shrinker for each direction, since it gathers sums over the rows it is given until
    // Finish.
    RowShrinker rows(c.picture, c.cover, true);
    for (int i = 0; i < full.height; ++i) {
      // Each row is passed with its place in the picture, not its turn of arrival. Upwards, a
      // 23-row picture sends row 22 first and row 0 last.
      const int y = upwards ? full.height - 1 - i : i;
      rows.AddRow(y, full.pixels.data() + static_cast<std::size_t>(y) * full.width);
    }
    const ShrunkPicture shrunk = rows.Finish();
    EXPECT_EQ(shrunk.size, c.picture);
    ExpectSameRaster(shrunk.raster, BlockMeans(full, c.expected));
  }
}

// The "uneven" case mixes blocks of 3 and 4 pixels on both axes. "onlyWidth" turns 40x5 into 8x5,
// so the proportions of the raster may differ from the picture's.
INSTANTIATE_TEST_SUITE_P(Sizes, RowShrinkerSizeTest,
                         ::testing::Values(ShrinkCase{"both", {40, 30}, {8, 6}, {8, 6}},
                                           ShrinkCase{"uneven", {37, 23}, {10, 7}, {10, 7}},
                                           ShrinkCase{"onlyWidth", {40, 5}, {8, 6}, {8, 5}},
                                           ShrinkCase{"onlyHeight", {5, 30}, {8, 6}, {5, 6}},
                                           ShrinkCase{"smaller", {5, 4}, {8, 6}, {5, 4}},
                                           ShrinkCase{"noCover", {40, 30}, {}, {40, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowShrinker, TransparentPixelsLendNoColour) {
  // Alpha is the plain mean, (255 + 0) / 2 rounded up to 0x80, but colour is weighted by alpha.
  // The clear white pixel has weight 0, and without the weighting it would pull red from 0x20 up
  // to about 0x90.
  RowShrinker rows({2, 1}, {1, 1}, false);
  const std::uint32_t pixels[] = {0xFF204060u, 0x00FFFFFFu};
  rows.AddRow(0, pixels);
  EXPECT_EQ(rows.Finish().raster.At(0, 0), 0x80204060u);
  // With both pixels clear the weights add up to 0, so there is no weighted mean to take. The
  // plain mean of 0x10 and 0x30 gives 0x20 in each channel.
  RowShrinker clear({2, 1}, {1, 1}, false);
  const std::uint32_t none[] = {0x00102030u, 0x00302010u};
  clear.AddRow(0, none);
  EXPECT_EQ(clear.Finish().raster.At(0, 0), 0x00202020u) << "keeps the colour it has";
}

// The cover size is a program-wide setting, and the bitmap and TIFF tests here obey it as well as
// JPEG would. It is emptied after each test so that later tests in the same process decode at full
// size.
class ShrunkFileTest : public ::testing::Test {
 protected:
  void SetUp() override { JPEGDefaults.coverSize = kCover; }
  void TearDown() override { JPEGDefaults.coverSize = {}; }

  // Loads `bytes` from a file into `graphic` and checks it against the full decode.
  void ExpectShrunkFromFile(TGraphic& graphic, const std::vector<std::uint8_t>& bytes,
                            const Raster& full) {
    // The file is overwritten on each call and has no extension, because the caller has already
    // chosen the graphic's class.
    const auto path = (folder_.Path() / "picture").string();
    test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
    graphic.LoadFromFile(path);
    EXPECT_EQ(graphic.Width(), full.width);
    EXPECT_EQ(graphic.Height(), full.height);
    ExpectSameRaster(*graphic.PixelData(),
                     BlockMeans(full, ShrunkSize({full.width, full.height}, kCover)));
  }

  // 700x520 shrinks to exactly this size, in blocks of 10 or 11 pixels on each axis.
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
    // A negative height in a DIB header marks rows stored from the top down. PackRows takes the
    // rows in picture order both times, so the two files must decode to the same picture.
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
  // Compression 1 is 8-bit run-length coding: pairs of a count and a palette index, with a count
  // of 0 introducing an escape.
  spec.compression = 1;
  for (std::uint32_t i = 0; i < 16; ++i) spec.palette.push_back(0x111111u * i);
  // The rows of this format are stored from the bottom, so leaving out the last 100 leaves the top
  // 100 of the picture unpainted.
  for (int y = 0; y < kHeight - 100; ++y) {
    for (int x = 0; x < kWidth; x += 100) {
      spec.pixels.push_back(100);
      // Seven runs of 100 fill the 700 pixels of a row. The index reaches 6 + 8 = 14 at most,
      // within the palette of 16.
      spec.pixels.push_back(static_cast<std::uint8_t>((x / 100 + y / 50) % 16));
    }
    // The pair 0, 0 ends a row, and the pair 0, 1 after the loop ends the bitmap.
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
  // This pixel covers picture rows 0 to 9, all of them in the unpainted band.
  EXPECT_EQ(shrunk.At(0, 0) >> 24, 0u) << "the rows the stream never reached";
  // Opaque where every covered pixel was painted: the block means of the full decode.
  const Raster means = BlockMeans(full, {kCover.width, kCover.height});
  // BlockMeans sets alpha to 255, so equality also shows that these pixels are opaque. Raster row
  // 9, which covers both painted and unpainted rows, is not compared.
  EXPECT_EQ(shrunk.At(3, kCover.height - 1), means.At(3, kCover.height - 1));
  EXPECT_EQ(shrunk.At(40, 30), means.At(40, 30));
}

TEST_F(ShrunkFileTest, TiffStripsTilesAndBottomUpOrientation) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  // After the picture and its kind come compression, orientation, rows per strip and tile size.
  // Tiles of 64 fit neither 700 nor 520 evenly, so the decoder must also drop the padding of the
  // tiles at the right and bottom edges.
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

TEST_F(ShrunkFileTest, BrokenFileKeepsThePreviousPicture) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  TBitmap bitmap;
  ExpectShrunkFromFile(bitmap, test::WriteBmp24(picture), picture);
  const auto path = (folder_.Path() / "broken.bmp").string();
  // The header still promises 700x520, but the rows run out partway, so the failure comes after
  // decoding has begun.
  const auto broken = test::Truncated(test::WriteBmp24(picture), 5000);
  test::WriteAll(path, std::string(broken.begin(), broken.end()));
  EXPECT_THROW(bitmap.LoadFromFile(path), EInvalidGraphic);
  // Both the reported size and the shrunk raster must survive, so a load may replace them only
  // once it has succeeded.
  EXPECT_EQ(bitmap.Width(), kWidth);
  EXPECT_EQ(bitmap.PixelData()->width, kCover.width);
}

}  // namespace
}  // namespace forms
