// Tests of the icon decoder: entry choice, BMP and PNG entries, masks, alpha, bad directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/IcoDecoder.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/PngWriter.h"

namespace forms {
namespace {

using test::DibSpec;
using test::IcoEntrySpec;
using test::PackRows;
using test::WriteIco;

// Builds icon images and whole icon files in memory, decodes them and compares the raster, or
// expects EInvalidGraphic. The IcoDib tests pass one image straight to DecodeDib, so palette, AND
// mask and alpha are checked without a directory. The IcoDecoder tests go through DecodeIco or
// StartIco, where an entry is chosen before its image is decoded; differing widths or colours show
// which entry won. Pixels are 0xAARRGGBB with the colour not multiplied by alpha.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A 2x2 8-bit icon image: red, green / blue, red, with the given AND mask.
std::vector<std::uint8_t> Indexed2x2(const std::vector<std::vector<bool>>& transparent) {
  DibSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.bitCount = 8;
  // Palette entries carry no alpha; the opaque 0xFF in the expected pixels comes from the decoder.
  spec.palette = {0xFF0000, 0x00FF00, 0x0000FF};
  spec.colorsUsed = 3;
  spec.pixels = PackRows({{0, 1}, {2, 0}}, 8);
  return test::WriteIconDib(spec, transparent);
}

// A one-colour square picture of the given size, so a decoded entry identifies itself.
Raster Square(int side, std::uint32_t colour) {
  Raster r = MakeRaster(side, side);
  std::fill(r.pixels.begin(), r.pixels.end(), colour);
  return r;
}

TEST(IcoDib, AndMaskMakesPixelsTransparent) {
  const Raster r = DecodeDib(Indexed2x2({{false, true}, {false, false}}), DibKind::IconMask);
  // An icon's DIB header counts colour and mask rows together, so this picture is stored with
  // height 4 and must come back as 2.
  ASSERT_EQ(r.width, 2);
  ASSERT_EQ(r.height, 2);
  // Masking clears only the alpha byte: green 0xFF00FF00 becomes 0x0000FF00, its colour kept.
  EXPECT_EQ(r.pixels, (PixelBuffer{kRed, 0x0000FF00, kBlue, kRed}));
  EXPECT_TRUE(r.hasAlpha);
}

TEST(IcoDib, ClearAndMaskLeavesPictureOpaque) {
  const Raster r = DecodeDib(Indexed2x2({{false, false}, {false, false}}), DibKind::IconMask);
  EXPECT_EQ(r.pixels, (PixelBuffer{kRed, kGreen, kBlue, kRed}));
  // An AND mask is present here too, so hasAlpha has to follow from a pixel that is really
  // transparent, not from the mask's existence.
  EXPECT_FALSE(r.hasAlpha);
}

TEST(IcoDib, ThirtyTwoBitAlphaWinsOverTheMask) {
  Raster in = MakeRaster(2, 1);
  // One half-transparent and one opaque pixel: a single nonzero alpha is enough to make the alpha
  // channel count for the image.
  in.pixels = {0x80FF0000, 0xFF00FF00};
  DibSpec spec;
  spec.width = 2;
  spec.bitCount = 32;
  spec.pixels = PackRows({{in.pixels[0], in.pixels[1]}}, 32);
  // The mask marks the opaque green pixel transparent; alpha is what counts.
  const Raster r = DecodeDib(test::WriteIconDib(spec, {{true, true}}), DibKind::IconMask);
  EXPECT_EQ(r.pixels, in.pixels);
  EXPECT_TRUE(r.hasAlpha);
}

TEST(IcoDib, AllZeroAlphaIsOpaqueExceptWhereMasked) {
  DibSpec spec;
  spec.width = 2;
  spec.bitCount = 32;
  spec.pixels = PackRows({{0x00FF0000, 0x0000FF00}}, 32);
  const Raster r = DecodeDib(test::WriteIconDib(spec, {{false, true}}), DibKind::IconMask);
  // With alpha zero throughout, the mask decides: the unmasked 0x00FF0000 is raised to 0xFFFF0000,
  // while the masked 0x0000FF00 stays as it is.
  EXPECT_EQ(r.pixels, (PixelBuffer{kRed, 0x0000FF00}));
  EXPECT_TRUE(r.hasAlpha);
}

TEST(IcoDib, MalformedImagesAreRefused) {
  DibSpec oneRow;  // a doubled height of 1 leaves no colour rows
  oneRow.pixels = PackRows({{0}, {0}}, 24);
  std::vector<std::uint8_t> noMask = Indexed2x2({{false, false}, {false, false}});
  // Mask rows are padded to 4 bytes, so two rows of 2 bits take 8 bytes; cutting them off leaves
  // the header, palette and colour rows whole.
  noMask.resize(noMask.size() - 8);
  DibSpec rle;
  rle.width = 2;
  rle.height = 2;
  rle.bitCount = 8;
  rle.compression = 1;
  // The pair 0, 1 is the RLE end-of-bitmap code, so the stream itself is properly ended.
  rle.pixels = {0, 1};
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"zeroRows", test::WriteDib(oneRow)},
      {"maskMissing", noMask},
      {"rleImage", test::WriteIconDib(rle, {{false, false}, {false, false}})},
  };
  for (const auto& [name, dib] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(DecodeDib(dib, DibKind::IconMask), EInvalidGraphic);
  }
}

TEST(IcoDecoder, PicksLargestThenDeepestEntry) {
  // The 48-pixel entry of depth 8 stands before the one of depth 32, so taking the first of the
  // largest would give red. Both are written by WriteIconDib32, so the depth that separates them
  // is the one stated in the directory.
  const std::vector<IcoEntrySpec> entries = {
      test::IcoEntry(16, 32, test::WriteIconDib32(Square(16, kRed))),
      test::IcoEntry(48, 8, test::WriteIconDib32(Square(48, kRed))),
      test::IcoEntry(48, 32, test::WriteIconDib32(Square(48, kGreen))),
      test::IcoEntry(32, 32, test::WriteIconDib32(Square(32, kRed))),
  };
  const Raster r = DecodeIco(WriteIco(entries));
  EXPECT_EQ(r.width, 48);
  EXPECT_EQ(r.pixels.front(), kGreen);
}

TEST(IcoDecoder, ZeroSizeMeans256AndZeroDepthIsReadFromTheImage) {
  Raster translucent = Square(4, 0x80FFFFFF);
  // Makes the writer produce an RGBA PNG, whose header then stands for 32 bits.
  translucent.hasAlpha = true;
  DibSpec trueColour;
  trueColour.width = trueColour.height = 6;
  trueColour.pixels = PackRows(std::vector<std::vector<std::uint32_t>>(6, {1, 2, 3, 4, 5, 6}), 24);
  const std::vector<std::vector<bool>> clear(6, std::vector<bool>(6, false));
  struct Case {
    const char* name;
    std::vector<IcoEntrySpec> entries;  // every entry ties on size, so depth decides
    int expectedWidth;
  };
  // The images are far smaller than the 256 their entries claim, and each has its own width, so
  // the decoded width names the winner. The deepest entry comes last in each case, so keeping the
  // first of equal entries fails.
  const std::vector<Case> cases = {
      {"dibHeaders",
       {test::IcoEntry(0, 0, test::WritePng(Square(5, kRed))),               // RGB PNG: 24 bits
        test::IcoEntry(0, 0, Indexed2x2({{false, false}, {false, false}})),  // 8 bits
        test::IcoEntry(0, 0, test::WriteIconDib32(Square(3, kRed)))},        // 32 bits
       3},
      {"pngHeader",
       {test::IcoEntry(0, 0, test::WriteIconDib(trueColour, clear)),  // 24 bits
        test::IcoEntry(0, 0, test::WritePng(translucent))},           // RGBA PNG: 32 bits
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IcoEntrySpec> entries = c.entries;
    // A rival of size 255 and depth 32 goes first. It loses only if 0 is read as 256; read as
    // plain zero, the result would be its width of 2.
    entries.insert(entries.begin(), test::IcoEntry(255, 32, test::WriteIconDib32(Square(2, kRed))));
    EXPECT_EQ(DecodeIco(WriteIco(entries)).width, c.expectedWidth);
  }
}

TEST(IcoDecoder, DecodesPngEntry) {
  Raster in = Square(3, kBlue);
  // Index 4 is the centre of the 3x3 square. Its four bytes all differ, so swapped channels or
  // colour multiplied by alpha would show.
  in.pixels[4] = 0x40102030;
  in.hasAlpha = true;
  const Raster r = DecodeIco(WriteIco({test::IcoEntry(0, 32, test::WritePng(in))}));
  EXPECT_EQ(r.pixels, in.pixels);
  EXPECT_TRUE(r.hasAlpha);
}

// Started, a PNG entry has its raster set up at the size it is shown at before any row is
// decoded; its rows then fill it (on Windows the imaging component decodes it in one step).
TEST(IcoDecoder, StartedPngEntryFillsTheRasterItSetUp) {
  const std::vector<std::uint8_t> file =
      WriteIco({test::IcoEntry(0, 32, test::WritePng(Square(40, kBlue)))});
  // The 40x40 picture is asked for within 20x20, so it is halved, while PictureSize still reports
  // the full size.
  auto pending = StartIco(std::make_unique<MemoryBytes>(file, "icon file"), {20, 20});
  EXPECT_EQ(pending->PictureSize(), (Size{40, 40}));
  // Looked at before DecodeRowsLeft runs, since the point is that size and hasAlpha are settled
  // before the rows are decoded.
  const std::shared_ptr<Raster> raster = pending->Rows().Output();
  ASSERT_EQ(raster->width, 20);
  ASSERT_EQ(raster->height, 20);
  EXPECT_FALSE(raster->hasAlpha);
  const ShrunkPicture picture = DecodeRowsLeft(*pending);
  EXPECT_EQ(picture.size, (Size{40, 40}));
  // The count is asserted first because all_of is true for an empty range. One uniform colour
  // stays exactly the same when pixels are averaged, so the comparison can be exact.
  ASSERT_EQ(picture.raster.pixels.size(), 20u * 20u);
  EXPECT_TRUE(std::all_of(picture.raster.pixels.begin(), picture.raster.pixels.end(),
                          [](std::uint32_t pixel) { return pixel == kBlue; }));
}

std::vector<std::uint8_t> Ico(std::optional<std::uint32_t> size,
                              std::optional<std::uint32_t> offset) {
  // The overrides go to the second entry, which is the larger and so the one chosen; nullopt
  // leaves the field to the writer. The first entry stays valid throughout.
  IcoEntrySpec e = test::IcoEntry(2, 8, Indexed2x2({{false, false}, {false, false}}));
  e.size = size;
  e.offset = offset;
  return WriteIco({test::IcoEntry(1, 8, Indexed2x2({{false, false}, {false, false}})), e});
}

TEST(IcoDecoder, MalformedFilesAreRefused) {
  const std::vector<std::uint8_t> good = Ico(std::nullopt, std::nullopt);
  std::vector<std::uint8_t> truncatedDirectory = good;
  // Header of 6 bytes, one full entry of 16 and half of the second: the directory promises two
  // entries but ends inside the last.
  truncatedDirectory.resize(6 + 16 + 8);
  std::vector<std::uint8_t> corruptBest = good;
  const std::size_t lastImage = Indexed2x2({{false, false}, {false, false}}).size();
  // The larger entry's image is written last, so its start is found by counting back from the end;
  // planes lies 12 bytes into the DIB header.
  corruptBest[good.size() - lastImage + 12] = 7;  // the planes of the larger, 2x2 image
  // Offset good.size() is the first byte past the file. Offset 0xFFFFFFF0 tests the range sum:
  // adding a size above 16 in 32 bits wraps to a small number that could seem to lie inside the
  // file.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"reservedNotZero",
       WriteIco({test::IcoEntry(2, 8, Indexed2x2({{false, false}, {false, false}}))}, 1)},
      {"cursorFile",
       WriteIco({test::IcoEntry(2, 8, Indexed2x2({{false, false}, {false, false}}))}, 0, 2)},
      {"noEntries", WriteIco({})},
      {"truncatedDirectory", truncatedDirectory},
      {"offsetPastEnd", Ico(std::nullopt, static_cast<std::uint32_t>(good.size()))},
      {"offsetNearFourGigabytes", Ico(std::nullopt, 0xFFFFFFF0u)},
      {"sizePastEnd", Ico(0x7FFFFFFFu, std::nullopt)},
      {"zeroSize", Ico(0u, std::nullopt)},
      {"corruptBestEntry", corruptBest},  // no silent fall-back to the smaller entry
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(DecodeIco(file), EInvalidGraphic);
  }
  // The untouched file decodes, so the refusals of its altered copies come from the alteration and
  // not from the way the file is built.
  EXPECT_EQ(DecodeIco(good).width, 2);
}

}  // namespace
}  // namespace forms
