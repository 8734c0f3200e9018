// Tests of the TIFF decoder: storage kinds, compressions, alpha, pages, hostile files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/TiffDecoder.h"
#include "forms/graphics/codecs/TiffLayout.h"
#include "support/Platform.h"
#include "support/TiffWriter.h"
#include "support/WatchedBytes.h"

namespace forms {
namespace {

using test::TiffKind;
using test::TiffPage;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

int Luminance(std::uint32_t argb) {
  return (299 * Channel(argb, 16) + 587 * Channel(argb, 8) + 114 * Channel(argb, 0) + 500) / 1000;
}

Raster Quadrants(int width, int height) {
  Raster raster = MakeRaster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      // Dark and light differ across both middles, so grey and bilevel pages show flips too.
      raster.At(x, y) = bottom ? (right ? kBlue : kYellow) : (right ? kGreen : kRed);
    }
  }
  return raster;
}

Raster Filled(int width, int height, std::uint32_t argb) {
  Raster raster = MakeRaster(width, height);
  std::fill(raster.pixels.begin(), raster.pixels.end(), argb);
  return raster;
}

// What a page of the given kind shows for an opaque pixel.
std::uint32_t Shown(TiffKind kind, std::uint32_t argb) {
  switch (kind) {
    case TiffKind::kGrey:
      return 0xFF000000u | static_cast<std::uint32_t>(Luminance(argb)) * 0x010101u;
    case TiffKind::kBilevel:
      return Luminance(argb) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
    default:
      return argb;
  }
}

// Equal to `expected` (0xAARRGGBB) within `tolerance` in every channel, alpha included.
testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {24, 16, 8, 0}) {
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "pixel 0x%08X, expected 0x%08X", actual, expected);
      return testing::AssertionFailure() << text;
    }
  }
  return testing::AssertionSuccess();
}

Raster Decode(const Bytes& bytes) { return DecodeTiff(bytes); }

// ---------------------------------------------------------------------------------------
// Little-endian classic TIFF surgery for hostile files.

std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void Write32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rewrites a single-valued tag of the first directory as a LONG holding `value`.
Bytes WithTag(Bytes bytes, std::uint16_t tag, std::uint32_t value) {
  const std::size_t ifd = Read32(bytes, 4);
  const int count = bytes[ifd] | bytes[ifd + 1] << 8;
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if ((bytes[entry] | bytes[entry + 1] << 8) != tag) continue;
    bytes[entry + 2] = TIFF_LONG;
    bytes[entry + 3] = 0;
    Write32(bytes, entry + 4, 1);
    Write32(bytes, entry + 8, value);
    return bytes;
  }
  throw std::logic_error("no such tag");
}

// ---------------------------------------------------------------------------------------
// Storage kinds and compressions: every pixel comes out as the page shows it.

struct StorageCase {
  const char* name;
  TiffKind kind;
  std::uint16_t compression;
  int tolerance = 0;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint32_t tileSize = 0;
  std::uint32_t rowsPerStrip = 0;
  int width = 40;
  int height = 32;
};

void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

class TiffStorageTest : public testing::TestWithParam<StorageCase> {};

TEST_P(TiffStorageTest, EveryPixelComesOutAsShown) {
  const StorageCase& c = GetParam();
  TiffPage page;
  page.picture = Quadrants(c.width, c.height);
  page.kind = c.kind;
  page.compression = c.compression;
  page.orientation = c.orientation;
  page.tileSize = c.tileSize;
  page.rowsPerStrip = c.rowsPerStrip;
  const Bytes file = test::WriteTiff({page});
  EXPECT_NO_THROW(CheckTiffLayout(file));
  const auto start = [&file](Size cover) {
    return StartTiff(std::make_unique<MemoryBytes>(file, "TIFF file"), cover);
  };
  if (c.compression == COMPRESSION_JPEG && test::RunningUnderWine()) {
    // Windows' imaging component reads JPEG-compressed TIFF; Wine's refuses it (0x80004005),
    // for some files only when it decodes their pixels: still when the load starts, not later
    // when the rows are decoded.
    EXPECT_THROW(start({}), EInvalidGraphic);
    GTEST_SKIP() << "Wine's imaging component has no JPEG-compressed TIFF";
  }
  const Raster raster = Decode(file);
  ASSERT_EQ(raster.width, c.width);
  ASSERT_EQ(raster.height, c.height);
  // The same file read through a window on it, as a file is loaded.
  MemoryBytes windowed(file, "TIFF file");
  const ShrunkPicture read = DecodeTiff(windowed, {});
  EXPECT_EQ(read.size, (Size{c.width, c.height}));
  EXPECT_TRUE(read.raster.pixels == raster.pixels) << "read through a window";
  // Started as a load starts it, at full size and shrunk, its rows decoded afterwards.
  for (const Size cover : {Size{}, Size{c.width / 2, c.height / 3}}) {
    const ShrunkPicture started = DecodeRowsLeft(*start(cover));
    const ShrunkPicture whole = DecodeTiff(windowed, cover);
    EXPECT_EQ(started.size, (Size{c.width, c.height}));
    EXPECT_EQ(started.raster.hasAlpha, whole.raster.hasAlpha);
    EXPECT_TRUE(started.raster.pixels == whole.raster.pixels)
        << "started at a cover of " << cover.width << "x" << cover.height;
  }
  EXPECT_FALSE(raster.hasAlpha);
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // Lossy JPEG blurs the quadrant edges: compare away from them.
      if (c.tolerance > 0 && (std::abs(x - c.width / 2) < 8 || std::abs(y - c.height / 2) < 8)) {
        continue;
      }
      const auto result = Near(raster.At(x, y), Shown(c.kind, page.picture.At(x, y)), c.tolerance);
      if (!result && ++wrong <= 3)
        ADD_FAILURE() << "at " << x << "," << y << ": " << result.message();
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TiffStorageTest,
    testing::Values(
        StorageCase{"Rgb", TiffKind::kRgb, COMPRESSION_NONE},
        StorageCase{"RgbLzw", TiffKind::kRgb, COMPRESSION_LZW},
        StorageCase{"RgbDeflate", TiffKind::kRgb, COMPRESSION_ADOBE_DEFLATE},
        StorageCase{"RgbPackBits", TiffKind::kRgb, COMPRESSION_PACKBITS},
        StorageCase{"RgbJpeg", TiffKind::kRgb, COMPRESSION_JPEG, 12, ORIENTATION_TOPLEFT, 0, 0, 64,
                    48},
        StorageCase{"RgbOneRowPerStrip", TiffKind::kRgb, COMPRESSION_LZW, 0, ORIENTATION_TOPLEFT, 0,
                    1},
        StorageCase{"RgbTiled", TiffKind::kRgb, COMPRESSION_ADOBE_DEFLATE, 0, ORIENTATION_TOPLEFT,
                    16},
        StorageCase{"RgbBottomUp", TiffKind::kRgb, COMPRESSION_NONE, 0, ORIENTATION_BOTLEFT},
        StorageCase{"RgbMirrored", TiffKind::kRgb, COMPRESSION_NONE, 0, ORIENTATION_TOPRIGHT},
        StorageCase{"RgbOddSize", TiffKind::kRgb, COMPRESSION_LZW, 0, ORIENTATION_TOPLEFT, 0, 0, 37,
                    29},
        StorageCase{"Grey", TiffKind::kGrey, COMPRESSION_NONE},
        StorageCase{"GreyDeflate", TiffKind::kGrey, COMPRESSION_ADOBE_DEFLATE},
        StorageCase{"GreyJpeg", TiffKind::kGrey, COMPRESSION_JPEG, 12, ORIENTATION_TOPLEFT, 0, 0,
                    64, 48},
        StorageCase{"Palette", TiffKind::kPalette, COMPRESSION_NONE},
        StorageCase{"PaletteLzw", TiffKind::kPalette, COMPRESSION_LZW},
        StorageCase{"Bilevel", TiffKind::kBilevel, COMPRESSION_NONE},
        StorageCase{"BilevelOddWidth", TiffKind::kBilevel, COMPRESSION_NONE, 0, ORIENTATION_TOPLEFT,
                    0, 0, 37, 29},
        StorageCase{"BilevelPackBits", TiffKind::kBilevel, COMPRESSION_PACKBITS},
        StorageCase{"BilevelFaxGroup3", TiffKind::kBilevel, COMPRESSION_CCITTFAX3},
        StorageCase{"BilevelFaxGroup4", TiffKind::kBilevel, COMPRESSION_CCITTFAX4},
        StorageCase{"Cmyk", TiffKind::kCmyk, COMPRESSION_LZW, 1}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

// A load reads the file's directory, and at most a small first strip: the pixel data is read
// when the rows are decoded, after the load, on the helper thread.
TEST(TiffDecoder, StartingALoadLeavesThePixelDataUnread) {
  TiffPage page{Quadrants(256, 256)};
  page.rowsPerStrip = 8;
  const Bytes file = test::WriteTiff({page});
  std::uint64_t read = 0;
  const auto pending = StartTiff(
      std::make_unique<test::WatchedBytes>(file, [&read](std::size_t count) { read += count; }),
      {});
  EXPECT_LT(read, file.size() / 8) << "read when the load started";
  const ShrunkPicture picture = DecodeRowsLeft(*pending);
  EXPECT_GE(read, std::uint64_t{256} * 256 * 3);
  EXPECT_EQ(picture.raster.At(255, 255), kBlue);
}

// ---------------------------------------------------------------------------------------
// Alpha: only pages with an alpha extra sample carry it, and colours come out straight.

TEST(TiffDecoder, AlphaComesOutStraight) {
  Raster picture = MakeRaster(4, 1);
  picture.pixels = {0xFFC86432, 0x80C86432, 0x40FF0000, 0x00000000};
  for (TiffKind kind : {TiffKind::kRgba, TiffKind::kRgbaPremultiplied}) {
    const Raster raster = Decode(test::WriteTiff({TiffPage{picture, kind}}));
    ASSERT_EQ(raster.width, 4);
    EXPECT_TRUE(raster.hasAlpha);
    // Premultiplying to 8 bits and back loses a little at low alpha.
    EXPECT_TRUE(Near(raster.At(0, 0), 0xFFC86432, 0));
    EXPECT_TRUE(Near(raster.At(1, 0), 0x80C86432, 2));
    EXPECT_TRUE(Near(raster.At(2, 0), 0x40FF0000, 4));
    EXPECT_EQ(raster.At(3, 0) >> 24, 0u);
  }
}

TEST(TiffDecoder, PagesWithoutAlphaAreOpaque) {
  for (TiffKind kind : {TiffKind::kRgb, TiffKind::kGrey, TiffKind::kPalette, TiffKind::kCmyk}) {
    const Raster raster = Decode(test::WriteTiff({TiffPage{Quadrants(8, 8), kind}}));
    EXPECT_FALSE(raster.hasAlpha);
    for (std::uint32_t pixel : raster.pixels) ASSERT_EQ(pixel >> 24, 0xFFu);
  }
}

TEST(TiffDecoder, ShowsTheFirstPage) {
  const Bytes file = test::WriteTiff({TiffPage{Filled(8, 6, kRed)}, TiffPage{Filled(16, 12, kBlue)},
                                      TiffPage{Filled(4, 4, kGreen)}});
  const Raster raster = Decode(file);
  ASSERT_EQ((Size{raster.width, raster.height}), (Size{8, 6}));
  EXPECT_EQ(raster.At(7, 5), kRed);
}

// ---------------------------------------------------------------------------------------
// Malformed and hostile files.

Bytes SmallRgb() {
  TiffPage page{Quadrants(16, 16)};
  page.rowsPerStrip = 16;  // one strip, so its offset and size are single values
  return test::WriteTiff({page});
}

TEST(TiffDecoder, RejectsMalformedFiles) {
  std::mt19937 random(7);
  Bytes noise(2048);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  const Bytes whole = SmallRgb();
  TiffPage tiled{Quadrants(32, 32)};
  tiled.tileSize = 16;
  const std::vector<Bytes> files = {
      Bytes{},
      noise,
      Bytes{'I', 'I', 42, 0},
      Bytes{'M', 'M', 0, 42, 0, 0, 0, 8},
      // Truncated: libtiff writes the directory after the data, so these lose it.
      Bytes(whole.begin(), whole.begin() + 8),
      Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
      Bytes(whole.begin(), whole.end() - 20),
      // The directory survives but the data lies beyond the end.
      WithTag(whole, TIFFTAG_STRIPOFFSETS, 0x7FFFFFF0),
      // Tiles of 2^18 x 2^18 pixels would need a 192 GiB buffer.
      WithTag(WithTag(test::WriteTiff({tiled}), TIFFTAG_TILEWIDTH, 1 << 18), TIFFTAG_TILELENGTH,
              1 << 18),
      WithTag(whole, TIFFTAG_BITSPERSAMPLE, 64),
      WithTag(whole, TIFFTAG_SAMPLESPERPIXEL, 60000),
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_THROW(CheckTiffLayout(files[i]), EInvalidGraphic) << "file " << i;
    testing::internal::CaptureStderr();
    EXPECT_THROW(Decode(files[i]), EInvalidGraphic) << "file " << i;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "file " << i;
  }
}

// Sizes that overstate what the data holds are harmless: libtiff reads only what exists.
TEST(TiffDecoder, ToleratesOverstatedStripSizes) {
  for (const Bytes& file : {WithTag(SmallRgb(), TIFFTAG_STRIPBYTECOUNTS, 0x7FFFFFF0),
                            WithTag(SmallRgb(), TIFFTAG_ROWSPERSTRIP, 0x7FFFFFFF)}) {
    const Raster raster = Decode(file);
    ASSERT_EQ((Size{raster.width, raster.height}), (Size{16, 16}));
    EXPECT_EQ(raster.At(0, 0), kRed);
    EXPECT_EQ(raster.At(15, 15), kBlue);
  }
}

TEST(TiffDecoder, ErrorMessageComesFromLibtiff) {
  // A header pointing at a directory that is not there.
  try {
    Decode(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0});
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    // libtiff's own words ("Can not read TIFF directory count"), without the file name.
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("TIFF: ", 0), 0u) << message;
    EXPECT_NE(message.find("directory"), std::string::npos) << message;
    EXPECT_EQ(message.find("picture"), std::string::npos) << message;
  }
}

TEST(TiffDecoder, RejectsAHugeHeaderBeforeAllocating) {
  const Bytes huge =
      WithTag(WithTag(SmallRgb(), TIFFTAG_IMAGEWIDTH, 100000), TIFFTAG_IMAGELENGTH, 100000);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Decode(huge), EPictureTooLarge);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Random damage anywhere in good files of every compression: each variant is refused with
// the library's exception or decodes; nothing else escapes and nothing is printed.
TEST(TiffDecoder, SurvivesCorruptedFiles) {
  std::vector<Bytes> originals;
  for (std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                    COMPRESSION_PACKBITS, COMPRESSION_JPEG}) {
    originals.push_back(
        test::WriteTiff({TiffPage{Quadrants(24, 16), TiffKind::kRgb, compression}}));
  }
  originals.push_back(test::WriteTiff({TiffPage{Quadrants(24, 16), TiffKind::kPalette}}));
  originals.push_back(
      test::WriteTiff({TiffPage{Quadrants(24, 16), TiffKind::kBilevel, COMPRESSION_CCITTFAX4}}));
  std::mt19937 random(99);
  testing::internal::CaptureStderr();
  for (const Bytes& original : originals) {
    for (int variant = 0; variant < 200; ++variant) {
      Bytes bytes = original;
      const int damage = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < damage; ++i) {
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      try {
        EXPECT_FALSE(Decode(bytes).Empty());
      } catch (const EInvalidGraphic&) {
      }
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace forms
