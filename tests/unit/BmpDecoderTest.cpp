// Tests of the BMP and DIB decoder: header versions, depths, bit fields, RLE, hostile files.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "support/BmpWriter.h"

namespace forms {
namespace {

using test::DibSpec;
using test::PackRows;
using test::WriteBmp;
using test::WriteDib;
using Pixels = PixelBuffer;  // expected, top row first

// Pixels are compared as 0xAARRGGBB with the alpha byte at 0xFF. The decoder has to supply that
// byte for formats that store no alpha.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
// Stored as 0xRRGGBB without alpha, so index 0 must decode to kRed, 1 to kGreen, 2 to kBlue and 3
// to kWhite. The small index rows in the tests below can be read straight through this table.
const std::vector<std::uint32_t> kFourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// The size checks are fatal so that a wrong size does not also report a meaningless pixel
// mismatch. A fatal failure here leaves this helper only; the calling test carries on, and callers
// in a loop still try their other cases.
void ExpectPixels(const Raster& raster, int width, int height, const Pixels& expected) {
  ASSERT_EQ(raster.width, width);
  ASSERT_EQ(raster.height, height);
  EXPECT_EQ(raster.pixels, expected);
}

// Builds a bottom-up picture of palette indices, with the rows given top first. The size comes
// from the rows, so there must be at least one and they should be equally long. Callers may then
// change the palette or the colour count without touching the packed pixels, which is how the
// palette tests make header and data disagree.
DibSpec Indexed(std::uint32_t headerSize, int bits,
                const std::vector<std::vector<std::uint32_t>>& rows) {
  DibSpec spec;
  spec.headerSize = headerSize;
  spec.width = static_cast<int>(rows[0].size());
  spec.height = static_cast<int>(rows.size());
  spec.bitCount = static_cast<std::uint16_t>(bits);
  spec.palette = kFourColours;
  // The 12-byte header has no colours-used field, so a count there would have nowhere to go.
  spec.colorsUsed = headerSize == 12 ? 0 : 4;
  spec.pixels = PackRows(rows, bits);
  return spec;
}

// --- Header versions: the palette and pixels are found from each header's own size.

class HeaderVersion : public ::testing::TestWithParam<std::uint32_t> {};

// The same picture goes through both entry points because they find the pixels differently: a file
// states the pixel offset in its file header, while a bare DIB leaves the decoder to add up the
// header and palette sizes. A wrong palette entry size (three bytes in the 12-byte header, four in
// the 40-byte one) would shift the bare DIB's pixels.
TEST_P(HeaderVersion, DecodesIndexedPicture) {
  DibSpec spec = Indexed(GetParam(), 8, {{0, 1}, {2, 3}});
  // The core and short OS/2 headers cannot say how many colours it uses: it always has 2^bpp.
  if (GetParam() < 40) spec.palette.resize(256, 0);
  for (bool viaFile : {true, false}) {
    SCOPED_TRACE(viaFile ? "file" : "bare DIB");
    const Raster r = viaFile ? DecodeBmp(WriteBmp(spec)) : DecodeDib(WriteDib(spec));
    ExpectPixels(r, 2, 2, {kRed, kGreen, kBlue, kWhite});
    EXPECT_FALSE(r.hasAlpha);
  }
}

// The depth is left at DibSpec's default, which must agree with the 24 bits the rows are packed
// in. The last pixel, 0x123456, has three different bytes, so swapped channels show up, which pure
// white or black would hide.
TEST_P(HeaderVersion, DecodesTrueColourPicture) {
  DibSpec spec;
  spec.headerSize = GetParam();
  spec.width = 2;
  spec.height = 2;
  spec.pixels = PackRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}, 24);
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 2, 2, {kRed, kGreen, kBlue, 0xFF123456});
}

// The name generator yields names such as Header40, because a test name may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllSizes, HeaderVersion,
                         ::testing::Values(12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u),
                         [](const auto& info) { return "Header" + std::to_string(info.param); });

// --- Every depth, with an odd width so that row padding matters.

struct DepthCase {
  const char* name;
  // Decides how the stored values are read: up to 8 bits they are indices into kFourColours, above
  // that they are raw pixel values.
  int bits;
  std::vector<std::vector<std::uint32_t>> stored;  // top row first
  Pixels expected;
  // Found by the test framework when it prints a parameter, so a failure shows the case's name and
  // not a dump of the struct's bytes.
  friend void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }
};

class Depth : public ::testing::TestWithParam<DepthCase> {};

// Rows are padded to four bytes. In the 8-bit case the bottom row 0, 1, 2 is stored first, then
// one padding byte, then 3, 2, 1. A decoder stepping three bytes per row would begin the top row
// on the padding byte.
TEST_P(Depth, DecodesBottomUpRows) {
  const DepthCase& c = GetParam();
  DibSpec spec;
  spec.width = static_cast<int>(c.stored[0].size());
  spec.height = static_cast<int>(c.stored.size());
  spec.bitCount = static_cast<std::uint16_t>(c.bits);
  if (c.bits <= 8) spec.palette = kFourColours;
  spec.pixels = PackRows(c.stored, c.bits);
  const Raster r = DecodeBmp(WriteBmp(spec));
  ExpectPixels(r, spec.width, spec.height, c.expected);
  EXPECT_FALSE(r.hasAlpha);
}

// The half field in the 16-bit case is blue 16 of 31: 16 * 255 / 31 = 131.6, which rounds to 132,
// or 0x84. Shifting left by three bits would give 128 and fail.
INSTANTIATE_TEST_SUITE_P(
    AllDepths, Depth,
    ::testing::Values(
        DepthCase{"bpp1", 1, {{1, 0, 1}, {0, 1, 1}}, {kGreen, kRed, kGreen, kRed, kGreen, kGreen}},
        DepthCase{"bpp4", 4, {{3, 2, 1}, {0, 1, 2}}, {kWhite, kBlue, kGreen, kRed, kGreen, kBlue}},
        DepthCase{"bpp8", 8, {{3, 2, 1}, {0, 1, 2}}, {kWhite, kBlue, kGreen, kRed, kGreen, kBlue}},
        // 5-5-5: a full field is 255, a half one rounds to 132.
        DepthCase{"bpp16", 16, {{0x7FFF, 0x7C00, 0x0010}}, {kWhite, kRed, 0xFF000084}},
        DepthCase{"bpp24", 24, {{0xFFFFFF, 0x0000FF, 0x804020}}, {kWhite, kBlue, 0xFF804020}},
        // The fourth byte of BI_RGB 32 is unused: the picture stays opaque.
        DepthCase{"bpp32", 32, {{0x12345678, 0x00FF0000, 0x80000000}}, {0xFF345678, kRed, kBlack}}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative height means the first stored row is the top one, and the raster must still report
// the height as 3. Both compressions describe the same pixel layout here, since the masks given
// for bit fields match plain 32-bit order, so the two passes expect equal results.
TEST(BmpDecoder, TopDownRowsKeepTheirOrder) {
  for (std::uint32_t compression : {0u, 3u}) {
    DibSpec spec;
    spec.width = 1;
    spec.height = -3;
    spec.bitCount = 32;
    spec.compression = compression;
    if (compression == 3) spec.masks = {0xFF0000, 0xFF00, 0xFF};
    spec.pixels = PackRows({{0xFF0000}, {0x00FF00}, {0x0000FF}}, 32, /*topDown=*/true);
    ExpectPixels(DecodeBmp(WriteBmp(spec)), 1, 3, {kRed, kGreen, kBlue});
  }
}

// One 24-bit pixel takes three bytes plus one of padding, so two rows make eight bytes. With seven
// left, the last row still has its three colour bytes; a check for height times padded row size
// would refuse the picture.
TEST(BmpDecoder, MissingPaddingOfTheLastRowIsTolerated) {
  DibSpec spec;
  spec.width = 1;
  spec.height = 2;
  spec.pixels = PackRows({{0xFF0000}, {0x0000FF}}, 24);
  spec.pixels.pop_back();  // the top row, stored last, loses its padding byte
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 1, 2, {kRed, kBlue});
}

// Rows of seven: four pixels are read together, the other three one by one; every byte of
// each pixel differs from its neighbours'.
TEST(BmpDecoder, WriteBmp24RoundTrips) {
  // The values run on across the line break: the first seven are the top row and 0xFF89ABCD starts
  // the second. Every alpha is 0xFF because a 24-bit file cannot store any other value to compare
  // against. A row holds 21 colour bytes and is padded to 24.
  Raster in = MakeRaster(7, 2);
  in.pixels = {kRed,       kGreen,     0xFFC0FFEE, kWhite, kBlack,     0xFF123456, 0xFFFEDCBA,
               0xFF89ABCD, 0xFF01F280, 0xFFFF80FF, kBlue,  0xFF0F1E2D, 0xFFE1D2C3, 0xFFA5B6C7};
  const Raster out = DecodeBmp(test::WriteBmp24(in));
  ExpectPixels(out, 7, 2, in.pixels);
}

// --- Bit fields: odd masks scale so that a full field is 255.

struct FieldsCase {
  const char* name;
  std::uint32_t headerSize;
  int bits;
  std::uint32_t compression;
  // In the order red, green, blue and, where the case has one, alpha. The writer needs them in
  // that order since the header fields carry no labels.
  std::vector<std::uint32_t> masks;
  std::vector<std::uint32_t> stored;
  Pixels expected;
  // Whether the raster should be flagged as having alpha. An alpha mask alone does not decide it:
  // the case whose alpha bits are all zero expects false.
  bool hasAlpha;
  friend void PrintTo(const FieldsCase& c, std::ostream* out) { *out << c.name; }
};

class BitFields : public ::testing::TestWithParam<FieldsCase> {};

// Each case is a single row, so the width is the number of stored values and the height stays at
// DibSpec's default.
TEST_P(BitFields, ScaleEachChannel) {
  const FieldsCase& c = GetParam();
  DibSpec spec;
  spec.headerSize = c.headerSize;
  spec.width = static_cast<int>(c.stored.size());
  spec.bitCount = static_cast<std::uint16_t>(c.bits);
  spec.compression = c.compression;
  spec.masks = c.masks;
  spec.pixels = PackRows({c.stored}, c.bits);
  const Raster r = DecodeBmp(WriteBmp(spec));
  ExpectPixels(r, spec.width, 1, c.expected);
  EXPECT_EQ(r.hasAlpha, c.hasAlpha);
}

// A channel is field * 255 / full field, rounded to nearest. In rgb565, 0x0400 is green 32 of 63:
// 129.5 gives 130, or 0x82. In rgb231, 0x10 is red 1 of 3, giving 85 (0x55), and 0x04 is green 2
// of 7, giving 73 (0x49). In rgba1010102, 0x7FF00000 has alpha 1 of 3 and full red, hence
// 0x55FF0000, while 0x00000200 keeps its zero alpha because other pixels in the picture have some.
INSTANTIATE_TEST_SUITE_P(
    Masks, BitFields,
    ::testing::Values(FieldsCase{"rgb565",
                                 40,
                                 16,
                                 3,
                                 {0xF800, 0x07E0, 0x001F},
                                 {0xFFFF, 0xF800, 0x0400},
                                 {kWhite, kRed, 0xFF008200},
                                 false},
                      FieldsCase{"rgb231",
                                 40,
                                 16,
                                 3,
                                 {0x30, 0x0E, 0x01},
                                 {0x3F, 0x10, 0x04},
                                 {kWhite, 0xFF550000, 0xFF004900},
                                 false},
                      FieldsCase{"rgb555InV4Header",
                                 108,
                                 16,
                                 3,
                                 {0x7C00, 0x03E0, 0x001F},
                                 {0x7FFF, 0x001F},
                                 {kWhite, kBlue},
                                 false},
                      FieldsCase{"rgba1010102",
                                 124,
                                 32,
                                 3,
                                 {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                                 {0xFFFFFFFF, 0x7FF00000, 0x00000200},
                                 {kWhite, 0x55FF0000, 0x00000080},
                                 true},
                      FieldsCase{"alphaFieldsAfterInfoHeader",
                                 40,
                                 32,
                                 6,
                                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                 {0x80FF0000, 0xFF00FF00},
                                 {0x80FF0000, kGreen},
                                 true},
                      FieldsCase{"alphaMaskInV3Header",
                                 56,
                                 16,
                                 3,
                                 {0x0F00, 0x00F0, 0x000F, 0xF000},
                                 {0xFFFF, 0x8F00},
                                 {kWhite, 0x88FF0000},
                                 true},
                      // A writer that leaves the alpha channel at zero means "opaque".
                      FieldsCase{"allZeroAlphaIsOpaque",
                                 124,
                                 32,
                                 3,
                                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                 {0x00FF0000, 0x000000FF},
                                 {kRed, kBlue},
                                 false},
                      // The 52-byte header has no alpha field, whatever the fourth byte holds.
                      FieldsCase{"noAlphaInV2Header",
                                 52,
                                 32,
                                 3,
                                 {0xFF0000, 0xFF00, 0xFF},
                                 {0x10FF0000, 0x00000000},
                                 {kRed, kBlack},
                                 false},
                      // BI_RGB ignores masks a V5 header may carry.
                      FieldsCase{"masksIgnoredForBiRgb",
                                 124,
                                 32,
                                 0,
                                 {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                 {0x10FF0000},
                                 {kRed},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Palettes: short, long, and where the pixels start.

TEST(BmpPalette, ShortPaletteReadsMissingEntriesAsBlack) {
  // Indices 2 and 255 lie just past the two remaining entries and at the far end of the 8-bit
  // range. Both must give opaque black and not whatever bytes follow the palette.
  DibSpec spec = Indexed(40, 8, {{0, 1, 2, 255}});
  spec.palette.resize(2);
  spec.colorsUsed = 2;
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 4, 1, {kRed, kGreen, kBlack, kBlack});
}

// Index 3 is the last stored entry and index 4 the first missing one. Reading on towards 256
// entries would take the pixel bytes for colours and run past the end of the file.
TEST(BmpPalette, DeclaredPaletteLargerThanStoredIsCutAtThePixels) {
  // colors-used 0 promises 256 entries, but the pixel offset says only four are there.
  DibSpec spec = Indexed(40, 8, {{0, 3, 4}});
  spec.colorsUsed = 0;
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 3, 1, {kRed, kWhite, kBlack});
}

// Eight bits can index 256 colours, yet all 300 entries occupy space. The bare DIB's pixels start
// at 40 + 300 * 4 = 1240; limiting the count to 256 before computing the offset would give 1064,
// still inside the palette.
TEST(BmpPalette, OversizedPaletteIsSkippedToFindThePixels) {
  DibSpec spec = Indexed(40, 8, {{0, 3}});
  spec.palette.resize(300, 0x808080);
  spec.colorsUsed = 300;
  const Pixels expected = {kRed, kWhite};
  ExpectPixels(DecodeDib(WriteDib(spec)), 2, 1, expected);  // offset computed from the header
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 2, 1, expected);  // offset from the file header
}

// A 24-bit picture does not look colours up, but its palette still lies between header and pixels.
// Ignoring it would read the pixel from the first entry and give 0xFF111111 in place of green.
TEST(BmpPalette, TrueColourPictureSkipsItsOptionalPalette) {
  DibSpec spec;
  spec.width = 1;
  spec.palette = {0x111111, 0x222222};
  spec.colorsUsed = 2;
  spec.pixels = PackRows({{0x00FF00}}, 24);
  ExpectPixels(DecodeDib(WriteDib(spec)), 1, 1, {kGreen});
}

// With a 40-byte header and four palette entries the pixels naturally start at 14 + 40 + 16 = 70.
// A gap of 10 moves them to 80, and the stated offset must win. The other offsets point into the
// headers or far past the end of the file, so the decoder has to fall back to the computed 70.
TEST(BmpPixelOffset, SaneOffsetIsHonouredAndInsaneOneIgnored) {
  const DibSpec spec = Indexed(40, 8, {{1, 2}});
  ExpectPixels(DecodeBmp(WriteBmp(spec, std::nullopt, /*gap=*/10)), 2, 1, {kGreen, kBlue});
  for (std::uint32_t insane : {0u, 5u, 20u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(insane);
    ExpectPixels(DecodeBmp(WriteBmp(spec, insane)), 2, 1, {kGreen, kBlue});
  }
}

TEST(BmpPixelOffset, DibTakesTheCallersOffset) {
  DibSpec spec = Indexed(40, 8, {{3, 0}});
  std::vector<std::uint8_t> dib = WriteDib(spec);
  // The natural offset is what precedes the pixels: 40 bytes of header and 16 of palette, so 56.
  // The eight bytes inserted there are all index 1; a decoder that ignored the caller's offset of
  // 64, counted from the start of the DIB, would return two greens.
  const std::size_t natural = dib.size() - spec.pixels.size();
  dib.insert(dib.begin() + static_cast<std::ptrdiff_t>(natural), 8, 0x01);
  ExpectPixels(DecodeDib(dib, DibKind::Plain, natural + 8), 2, 1, {kWhite, kRed});
}

// --- RLE: every escape, with the skipped pixels left transparent.

constexpr std::uint32_t kSkipped = 0;

// The stream is stored untouched as the pixel data, so a test can leave it cut short or without an
// end marker. RLE pictures are bottom-up: the first codes describe the bottom row, while the
// expected pixels are listed top first.
Raster DecodeRle(int bits, int width, int height, std::vector<std::uint8_t> stream) {
  DibSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = static_cast<std::uint16_t>(bits);
  // Compression 1 is RLE8 and 2 is RLE4; the depth has to match, and the mismatched pairs are
  // among the refused files below.
  spec.compression = bits == 8 ? 1 : 2;
  spec.palette = kFourColours;
  spec.colorsUsed = 4;
  spec.pixels = std::move(stream);
  return DecodeBmp(WriteBmp(spec));
}

// The absolute run has three pixels but only two columns are left after the greens, so red is
// dropped and does not wrap to the next row. Its padding byte must still be consumed, or the
// end-of-line code after it would be read one byte out of step. The delta then starts from x 0, y
// 1 and lands on x 1 of the top row.
TEST(BmpRle, Rle8RunsAbsoluteRunsEndOfLineAndDelta) {
  const Raster r = DecodeRle(8, 4, 3,
                             {2, 1,              // bottom row: two greens,
                              0, 3, 2, 3, 0, 0,  // absolute blue, white, red (padded),
                              0, 0,              // end of line
                              0, 2, 1, 1,        // delta: right 1, up 1 (row 1 skipped)
                              1, 3,              // top row: one white at x 1
                              0, 1});            // end of bitmap
  ExpectPixels(r, 4, 3,
               {kSkipped, kWhite, kSkipped, kSkipped,    // top
                kSkipped, kSkipped, kSkipped, kSkipped,  // middle: never reached
                kGreen, kGreen, kBlue, kWhite});         // bottom (red clipped)
  // The skipped pixels have alpha zero, so the picture counts as having alpha, though its palette
  // has none.
  EXPECT_TRUE(r.hasAlpha);
}

// A run of five from 0x12 alternates 1, 2, 1, 2, 1, high nibble first. Three absolute nibbles fill
// two bytes, already an even count, so no further padding follows and the fourth nibble is
// ignored. No pixel is skipped, which is why this picture, unlike the RLE8 one, has no alpha.
TEST(BmpRle, Rle4AlternatesNibblesAndPadsAbsoluteRuns) {
  const Raster r = DecodeRle(4, 5, 2,
                             {5, 0x12,           // green, blue, green, blue, green
                              0, 0,              // end of line
                              0, 3, 0x30, 0x10,  // absolute: white, red, green (2 bytes)
                              2, 0x22,           // two blues
                              0, 1});
  ExpectPixels(r, 5, 2, {kWhite, kRed, kGreen, kBlue, kBlue, kGreen, kBlue, kGreen, kBlue, kGreen});
  EXPECT_FALSE(r.hasAlpha);
}

TEST(BmpRle, OverrunsAreClippedAndEarlyEndStopsThePicture) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    Pixels expected;  // 2x2, top row first
  };
  // None of these streams is an error: what was drawn before the trouble is kept and the rest
  // stays transparent. In runPastRowEnd, 255 greens fill two columns and the end-of-line code
  // still moves up just one row. In absoluteRunCutByEndOfData, eight pixels are promised but one
  // byte exists, so one white is drawn. After a delta or line end leaves the picture, later runs
  // draw nothing.
  const std::vector<Case> cases = {
      {"runPastRowEnd", {255, 1, 0, 0, 1, 2, 0, 1}, {kBlue, kSkipped, kGreen, kGreen}},
      {"deltaPastImage", {1, 0, 0, 2, 200, 200, 1, 3}, {kSkipped, kSkipped, kRed, kSkipped}},
      {"endOfLinePastLastRow", {0, 0, 0, 0, 0, 0, 1, 1}, {kSkipped, kSkipped, kSkipped, kSkipped}},
      {"absoluteRunPastRowEnd", {0, 5, 0, 1, 2, 3, 0, 0}, {kSkipped, kSkipped, kRed, kGreen}},
      {"absoluteRunCutByEndOfData", {0, 8, 3}, {kSkipped, kSkipped, kWhite, kSkipped}},
      {"deltaCutByEndOfData", {1, 1, 0, 2, 1}, {kSkipped, kSkipped, kGreen, kSkipped}},
      {"noEndOfBitmap", {2, 2}, {kSkipped, kSkipped, kBlue, kBlue}},
      {"emptyStream", {}, {kSkipped, kSkipped, kSkipped, kSkipped}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPixels(DecodeRle(8, 2, 2, c.stream), 2, 2, c.expected);
  }
}

// --- Hostile and malformed files: a clear error, never a crash or a huge allocation.

enum class Fails { Invalid, TooLarge };

struct HostileCase {
  const char* name;
  std::vector<std::uint8_t> file;
  Fails expected;
};

// The valid base that the broken files start from. Each row is six bytes padded to eight, so the
// file is 14 + 40 + 16 = 70 bytes long.
DibSpec Small() {
  DibSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.pixels = PackRows({{1, 2}, {3, 4}}, 24);
  return spec;
}

// The change is applied after the pixels are packed, so the header then disagrees with data still
// laid out as 2 by 2 at 24 bits. The parameter is a plain function pointer, so the lambdas passed
// in cannot capture anything.
std::vector<std::uint8_t> With(void (*change)(DibSpec&)) {
  DibSpec spec = Small();
  change(spec);
  return WriteBmp(spec);
}

// Keep must be below the 70 bytes of the small file; a larger value would append zeros, not cut.
// Keeping 14 + 40 + 8 leaves both headers whole and just the bottom row of pixels.
std::vector<std::uint8_t> Truncated(std::size_t keep) {
  std::vector<std::uint8_t> file = WriteBmp(Small());
  file.resize(keep);
  return file;
}

std::vector<HostileCase> HostileCases() {
  std::vector<std::uint8_t> badSignature = WriteBmp(Small());
  badSignature[1] = 'A';
  return {
      {"badSignature", badSignature, Fails::Invalid},
      {"emptyFile", {}, Fails::Invalid},
      {"onlySignature", {'B', 'M'}, Fails::Invalid},
      {"fileHeaderOnly", Truncated(14), Fails::Invalid},
      {"cutInsideHeader", Truncated(30), Fails::Invalid},
      {"truncatedPixels", Truncated(14 + 40 + 8), Fails::Invalid},
      {"bpp30000", With([](DibSpec& s) { s.bitCount = 30000; }), Fails::Invalid},
      {"bpp0", With([](DibSpec& s) { s.bitCount = 0; }), Fails::Invalid},
      {"bpp2", With([](DibSpec& s) { s.bitCount = 2; }), Fails::Invalid},
      {"headerSize0", With([](DibSpec& s) { s.headerSize = 0; }), Fails::Invalid},
      {"headerSize41", With([](DibSpec& s) { s.headerSize = 41; }), Fails::Invalid},
      {"headerSizeHuge", With([](DibSpec& s) { s.headerSize = 0xFFFFFFF0; }), Fails::Invalid},
      {"planes0", With([](DibSpec& s) { s.planes = 0; }), Fails::Invalid},
      {"planes2", With([](DibSpec& s) { s.planes = 2; }), Fails::Invalid},
      {"negativeWidth", With([](DibSpec& s) { s.width = -2; }), Fails::Invalid},
      {"zeroWidth", With([](DibSpec& s) { s.width = 0; }), Fails::Invalid},
      {"zeroHeight", With([](DibSpec& s) { s.height = 0; }), Fails::Invalid},
      {"coreZeroWidth", With([](DibSpec& s) {
         // The 12-byte header stores its size in 16-bit fields at other positions than the larger
         // headers, so its zero check needs a case of its own.
         s.headerSize = 12;
         s.width = 0;
       }),
       Fails::Invalid},
      {"multiGigabyteSize", With([](DibSpec& s) { s.width = s.height = INT_MAX; }),
       Fails::TooLarge},
      {"threeMillionByTwoMillion", With([](DibSpec& s) {
         // That is 6,000,000,000,000 pixels, beyond 32 bits, so the size has to be computed in a
         // wider type before it is compared with a limit. The INT_MIN height below tests another
         // overflow: its magnitude, 2147483648, does not fit an int.
         s.width = 3000000;
         s.height = 2000000;
       }),
       Fails::TooLarge},
      {"heightIntMin", With([](DibSpec& s) { s.height = INT_MIN; }), Fails::TooLarge},
      {"wideButShortData", With([](DibSpec& s) {
         // At 24 bits this claims 192,000,000 bytes of pixels while 16 are present. The expected
         // error is Invalid, so these dimensions must pass the size limit and be refused for the
         // missing data.
         s.width = 8000;
         s.height = 8000;
       }),
       Fails::Invalid},
      {"rleTopDown", With([](DibSpec& s) {
         // Depth and compression agree here, which leaves the negative height as the reason to
         // refuse: RLE data has no top-down form.
         s.bitCount = 8;
         s.compression = 1;
         s.height = -2;
       }),
       Fails::Invalid},
      {"rle8With4Bits", With([](DibSpec& s) {
         s.bitCount = 4;
         s.compression = 1;
       }),
       Fails::Invalid},
      {"rle4With8Bits", With([](DibSpec& s) {
         s.bitCount = 8;
         s.compression = 2;
       }),
       Fails::Invalid},
      {"bitFieldsWith24Bits", With([](DibSpec& s) { s.compression = 3; }), Fails::Invalid},
      {"jpegCompression", With([](DibSpec& s) { s.compression = 4; }), Fails::Invalid},
      {"unknownCompression", With([](DibSpec& s) { s.compression = 0x7FFFFFFF; }), Fails::Invalid},
      {"os2Huffman", With([](DibSpec& s) {
         // Under this header compression 3 does not mean bit fields as it does under the others,
         // so the decoder must look at the header size before it interprets the value.
         s.headerSize = 64;
         s.bitCount = 1;
         s.compression = 3;
       }),
       Fails::Invalid},
  };
}

TEST(BmpHostile, FileIsRefusedWithTheRightError) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    if (c.expected == Fails::TooLarge) {
      EXPECT_THROW(DecodeBmp(c.file), EPictureTooLarge);
    } else {
      // Spelled out instead of using EXPECT_THROW so that the size error is told apart from the
      // general one, even if one type derives from the other, and so that the message can be
      // checked. The failures recorded here are not fatal, so the remaining cases still run.
      try {
        DecodeBmp(c.file);
        ADD_FAILURE() << "decoded";
      } catch (const EPictureTooLarge& e) {
        ADD_FAILURE() << "too large: " << e.what();
      } catch (const EInvalidGraphic& e) {
        EXPECT_STRNE(e.what(), "");
      }
    }
  }
}

TEST(BmpHostile, HugePaletteCountWithoutPixelOffsetIsTruncation) {
  DibSpec spec = Indexed(40, 8, {{0, 1}});
  // At four bytes an entry this palette would take about 17 GB. In 32-bit arithmetic the product
  // wraps to 0xFFFFFFFC, so the offset must be computed in a wider type for the bare DIB to be
  // refused.
  spec.colorsUsed = 0xFFFFFFFF;
  EXPECT_THROW(DecodeDib(WriteDib(spec)), EInvalidGraphic);
  // With a file header saying where the pixels are, the claim is harmless.
  ExpectPixels(DecodeBmp(WriteBmp(spec)), 2, 1, {kRed, kGreen});
}

// With a single entry left, index 1 is out of range even for a one-bit picture. The bytes after
// that entry are the pixels themselves, so an unchecked lookup would turn them into a colour. All
// three depths are tried because each unpacks its indices differently.
TEST(BmpHostile, PaletteIndexOutOfRangeIsBlack) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    DibSpec spec = Indexed(40, bits, {{1, 0}});
    spec.palette.resize(1);
    spec.colorsUsed = 1;
    ExpectPixels(DecodeBmp(WriteBmp(spec)), 2, 1, {kBlack, kRed});
  }
}

}  // namespace
}  // namespace forms
