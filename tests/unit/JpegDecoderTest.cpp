// Tests of the JPEG decoder: colour handling, DCT scaling, header reading, hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/RasterDecoding.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/JpegDecoder.h"
#include "forms/graphics/codecs/JpegSession.h"
#include "support/JpegWriter.h"
#include "support/StepGate.h"
#include "support/WatchedBytes.h"

namespace forms {
namespace {

using test::JpegColour;
using test::JpegOptions;
using test::JpegSampling;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

int GreyOf(std::uint32_t rgb) {
  return (299 * Channel(rgb, 16) + 587 * Channel(rgb, 8) + 114 * Channel(rgb, 0) + 500) / 1000;
}

// Opaque and within `tolerance` of `expected` (0xRRGGBB) in every channel.
testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  bool ok = actual >> 24 == 0xFF;
  for (int shift : {16, 8, 0}) {
    ok = ok && std::abs(Channel(actual, shift) - Channel(expected, shift)) <= tolerance;
  }
  if (ok) return testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "pixel 0x%08X, expected about 0x%06X", actual, expected);
  return testing::AssertionFailure() << text;
}

// The colour at the middle of each quadrant: top left, top right, bottom left, bottom right.
std::vector<std::uint32_t> QuadrantCentres(const Raster& r) {
  const int left = r.width / 4, right = r.width * 3 / 4;
  const int top = r.height / 4, bottom = r.height * 3 / 4;
  return {r.At(left, top), r.At(right, top), r.At(left, bottom), r.At(right, bottom)};
}

Bytes FourColours(int width, int height, const JpegOptions& options) {
  return test::WriteJpeg(width, height,
                         test::Quadrants(width, height, kRed, kGreen, kBlue, kYellow), options);
}

Raster Decode(const Bytes& bytes, Size cover = {}) { return DecodeJpeg(bytes, cover); }

// The same file decoded in steps on a helper thread, as a picture loaded from a file is.
Raster DecodeInSteps(const Bytes& bytes, Size cover = {}, Size* stored = nullptr) {
  DecodedRaster started =
      StartJpegDecoding(std::make_unique<MemoryBytes>(bytes, "JPEG file"), cover);
  if (stored) *stored = started.size;
  started.decoding->WaitUntilDecoded();
  return *started.raster;
}

// Offset of the first marker segment `marker` before the entropy-coded data, or npos.
std::size_t FindSegment(const Bytes& bytes, std::uint8_t marker) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    if (bytes[at + 1] == marker) return at;
    if (bytes[at + 1] == 0xDA) break;
    at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  }
  return std::string::npos;
}

// Offsets of the start-of-scan markers, in order: entropy-coded data never holds FF DA.
std::vector<std::size_t> ScanStarts(const Bytes& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xDA) starts.push_back(at);
  }
  return starts;
}

// Offset of the last start-of-scan marker.
std::size_t LastScan(const Bytes& bytes) {
  const std::vector<std::size_t> starts = ScanStarts(bytes);
  if (starts.empty()) throw std::logic_error("no scan");
  return starts.back();
}

// The file with the size in its start-of-frame header replaced.
Bytes WithFrameSize(Bytes bytes, std::uint8_t sof, int width, int height) {
  const std::size_t at = FindSegment(bytes, sof);
  if (at == std::string::npos) throw std::logic_error("no frame header");
  bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
  bytes[at + 6] = static_cast<std::uint8_t>(height);
  bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
  bytes[at + 8] = static_cast<std::uint8_t>(width);
  return bytes;
}

// ---------------------------------------------------------------------------------------
// Colour spaces, subsampling and coding modes: the four quadrants come out in their colours.

struct ColourCase {
  const char* name;
  JpegOptions options;
  int width = 64;
  int height = 48;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class JpegColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(JpegColourTest, QuadrantsKeepTheirColours) {
  const ColourCase& c = GetParam();
  const Raster raster = Decode(FourColours(c.width, c.height, c.options));
  ASSERT_EQ(raster.width, c.width);
  ASSERT_EQ(raster.height, c.height);
  EXPECT_FALSE(raster.hasAlpha);
  EXPECT_EQ(raster.pixels.size(), static_cast<std::size_t>(c.width) * c.height);
  const std::vector<std::uint32_t> expected = {kRed, kGreen, kBlue, kYellow};
  const std::vector<std::uint32_t> actual = QuadrantCentres(raster);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::uint32_t want = expected[i];
    if (c.options.colour == JpegColour::kGrey) want = GreyOf(want) * 0x010101u;
    EXPECT_TRUE(Near(actual[i], want, 12)) << "quadrant " << i;
  }
}

JpegOptions Options(JpegColour colour, JpegSampling sampling, bool progressive,
                    bool adobeMarker = true) {
  JpegOptions options;
  options.colour = colour;
  options.sampling = sampling;
  options.progressive = progressive;
  options.adobeMarker = adobeMarker;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegColourTest,
    testing::Values(
        ColourCase{"Baseline420", Options(JpegColour::kYCbCr, JpegSampling::k420, false)},
        ColourCase{"Baseline422", Options(JpegColour::kYCbCr, JpegSampling::k422, false)},
        ColourCase{"Baseline444", Options(JpegColour::kYCbCr, JpegSampling::k444, false)},
        ColourCase{"Progressive420", Options(JpegColour::kYCbCr, JpegSampling::k420, true)},
        ColourCase{"Progressive444", Options(JpegColour::kYCbCr, JpegSampling::k444, true)},
        ColourCase{"OddSize420", Options(JpegColour::kYCbCr, JpegSampling::k420, false), 37, 29},
        ColourCase{"Grey", Options(JpegColour::kGrey, JpegSampling::k444, false)},
        ColourCase{"GreyProgressive", Options(JpegColour::kGrey, JpegSampling::k444, true)},
        ColourCase{"RgbWithoutTransform", Options(JpegColour::kRgb, JpegSampling::k444, false)},
        ColourCase{"AdobeCmyk", Options(JpegColour::kCmyk, JpegSampling::k444, false)},
        ColourCase{"AdobeCmykProgressive", Options(JpegColour::kCmyk, JpegSampling::k444, true)},
        ColourCase{"PlainCmyk", Options(JpegColour::kCmyk, JpegSampling::k444, false, false)},
        ColourCase{"AdobeYcck", Options(JpegColour::kYcck, JpegSampling::k420, false)}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// Decoded in steps on a helper thread (a few rows at a time, CMYK converted row by row), every
// kind of file gives exactly the pixels of one decoding, at full size and scaled.
TEST(JpegDecoder, DecodingInStepsGivesTheSamePixels) {
  const test::PixelSource photo = test::PhotoLike(96, 250);
  const struct {
    const char* name;
    JpegOptions options;
  } files[] = {
      {"baseline 4:2:0", Options(JpegColour::kYCbCr, JpegSampling::k420, false)},
      {"progressive 4:4:4", Options(JpegColour::kYCbCr, JpegSampling::k444, true)},
      {"grey", Options(JpegColour::kGrey, JpegSampling::k444, false)},
      {"Adobe CMYK", Options(JpegColour::kCmyk, JpegSampling::k444, false)},
      {"plain CMYK", Options(JpegColour::kCmyk, JpegSampling::k444, false, false)},
  };
  for (const auto& file : files) {
    const Bytes bytes = test::WriteJpeg(96, 250, photo, file.options);
    // Full size, scaled and averaged, and averaged from more rows than a step decodes.
    for (const Size cover : {Size{}, Size{30, 70}, Size{96, 2}}) {
      SCOPED_TRACE(std::string(file.name) + (cover.width ? ", scaled" : ", full size"));
      Size stored;
      const Raster inSteps = DecodeInSteps(bytes, cover, &stored);
      const Raster whole = Decode(bytes, cover);
      EXPECT_EQ(stored, (Size{96, 250}));
      ASSERT_EQ((Size{inSteps.width, inSteps.height}), (Size{whole.width, whole.height}));
      EXPECT_EQ(inSteps.hasAlpha, whole.hasAlpha);
      EXPECT_TRUE(inSteps.pixels == whole.pixels);
    }
  }
}

// What makes a file unreadable before its first row is raised when the decoding starts, as it
// is by one decoding.
TEST(JpegDecoder, DecodingInStepsRaisesHeaderErrorsAtTheStart) {
  const Bytes small = FourColours(16, 16, Options(JpegColour::kYCbCr, JpegSampling::k420, false));
  EXPECT_THROW(DecodeInSteps(Bytes(small.begin(), small.begin() + 20)), EInvalidGraphic);
  EXPECT_THROW(DecodeInSteps(Bytes{'n', 'o', 't'}), EInvalidGraphic);
  EXPECT_THROW(DecodeInSteps(WithFrameSize(small, 0xC0, 65500, 65500)), EPictureTooLarge);
  // Its coefficients, held as the full-HD screen's 2/8 reads them, would take 283 MiB.
  const Bytes progressive =
      FourColours(16, 16, Options(JpegColour::kYCbCr, JpegSampling::k444, true));
  EXPECT_THROW(DecodeInSteps(WithFrameSize(progressive, 0xC2, 12000, 9000), {1920, 1080}),
               EInvalidGraphic);
}

TEST(JpegDecoder, GreyStepsKeepTheirLevels) {
  // A smooth ramp in 8-pixel columns: catches a channel mix-up or a wrong level shift.
  const Bytes bytes = test::WriteJpeg(
      256, 8, [](int x, int) { return static_cast<std::uint32_t>(x / 8 * 8) * 0x010101u; },
      Options(JpegColour::kGrey, JpegSampling::k444, false));
  const Raster raster = Decode(bytes);
  for (int x = 4; x < 256; x += 8) {
    const std::uint32_t level = static_cast<std::uint32_t>(x / 8 * 8);
    EXPECT_TRUE(Near(raster.At(x, 4), level * 0x010101u, 4)) << "column " << x;
  }
}

// ---------------------------------------------------------------------------------------
// DCT scaling to the smallest M/8 that still covers the target, then averaging down to it:
// the raster is never larger than the target, and no smaller where the picture is larger.

struct ScaleCase {
  Size picture;
  Size cover;
  Size expected;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.picture.width << "x" << c.picture.height << " to cover " << c.cover.width << "x"
       << c.cover.height;
}

class JpegScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScaleTest, ShownAtMostAtTheCoverSize) {
  const ScaleCase& c = GetParam();
  const Bytes bytes = FourColours(c.picture.width, c.picture.height,
                                  Options(JpegColour::kYCbCr, JpegSampling::k420, false));
  const Raster raster = Decode(bytes, c.cover);
  EXPECT_EQ((Size{raster.width, raster.height}), c.expected);
  if (raster.width < 16) return;  // too small for four distinct quadrants
  const std::vector<std::uint32_t> expected = {kRed, kGreen, kBlue, kYellow};
  const std::vector<std::uint32_t> actual = QuadrantCentres(raster);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Near(actual[i], expected[i], 16)) << "quadrant " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegScaleTest,
    testing::Values(ScaleCase{{800, 600}, {}, {800, 600}},            // no target: full size
                    ScaleCase{{800, 600}, {100, 0}, {800, 600}},      // half a target: full size
                    ScaleCase{{800, 600}, {100, 75}, {100, 75}},      // exact fit at 1/8
                    ScaleCase{{800, 600}, {101, 75}, {101, 75}},      // 2/8, averaged down
                    ScaleCase{{800, 600}, {300, 150}, {300, 150}},    // 3/8, height averaged
                    ScaleCase{{800, 600}, {100, 200}, {100, 200}},    // 3/8, width averaged
                    ScaleCase{{800, 600}, {700, 500}, {700, 500}},    // 7/8
                    ScaleCase{{800, 600}, {701, 10}, {701, 10}},      // 8/8, averaged down
                    ScaleCase{{800, 600}, {1920, 1080}, {800, 600}},  // larger than the picture
                    ScaleCase{{800, 600}, {1920, 300}, {800, 300}},   // one axis reduced
                    ScaleCase{{801, 601}, {101, 76}, {101, 76}},      // 1/8 rounds up
                    ScaleCase{{1, 1}, {1920, 1080}, {1, 1}}),         // the smallest picture
    [](const testing::TestParamInfo<ScaleCase>& info) {
      const ScaleCase& c = info.param;
      return std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height) + "_to_" +
             std::to_string(c.cover.width) + "x" + std::to_string(c.cover.height);
    });

TEST(JpegDecoder, LargePhotoDecodesToTheScreenSize) {
  const Bytes bytes = test::WriteJpeg(6000, 4000, test::PhotoLike(6000, 4000));
  const Raster shown = Decode(bytes, {1920, 1080});
  ASSERT_EQ((Size{shown.width, shown.height}), (Size{1920, 1080}));
  // The bright disc of the picture sits at (2000, 1000) in full size, (640, 270) shown.
  EXPECT_TRUE(Near(shown.At(640, 270), 0xF0F0C8, 16));
  EXPECT_TRUE(Near(shown.At(10, 10), test::PhotoLike(6000, 4000)(33, 39), 24));
}

// ---------------------------------------------------------------------------------------
// ReadJpegSize: the header's size, whatever the coding.

TEST(JpegDecoder, ReadsTheSizeFromTheHeader) {
  for (const JpegOptions& options : {Options(JpegColour::kYCbCr, JpegSampling::k420, false),
                                     Options(JpegColour::kYCbCr, JpegSampling::k420, true),
                                     Options(JpegColour::kGrey, JpegSampling::k444, false),
                                     Options(JpegColour::kCmyk, JpegSampling::k444, true)}) {
    EXPECT_EQ(ReadJpegSize(FourColours(123, 45, options)), (Size{123, 45}));
  }
}

TEST(JpegDecoder, ReadsAHugeSizeWithoutDecoding) {
  const Bytes huge =
      WithFrameSize(FourColours(16, 16, Options(JpegColour::kYCbCr, JpegSampling::k420, false)),
                    0xC0, 65500, 65500);
  EXPECT_EQ(ReadJpegSize(huge), (Size{65500, 65500}));
}

// ---------------------------------------------------------------------------------------
// A file read as the rows need it: one that shrinks or fails to read while it is decoded.

// The file's bytes up to `end`; beyond it a read finds the file shorter than it was opened
// at, or fails.
class DamagedBytes final : public ByteSource {
 public:
  DamagedBytes(const std::vector<std::uint8_t>& bytes, std::size_t end, bool fails)
      : ByteSource("JPEG file"), bytes_(bytes), end_(end), fails_(fails) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= end_ && fails_) throw EReadError("the disk went away");
    const std::size_t count = offset >= end_ ? 0 : std::min<std::size_t>(out.size(), end_ - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
  }

 private:
  std::span<const std::uint8_t> Read(std::uint64_t, std::size_t) override { return {}; }
  const std::vector<std::uint8_t>& bytes_;
  std::size_t end_;
  bool fails_;
};

TEST(JpegDecoder, AFileThatShrinksOrFailsWhileReadIsAnErrorOrShowsWhatDecoded) {
  // Large enough that its data takes several of the decoder's reads.
  const Bytes whole = test::WriteJpeg(1024, 1024, test::PhotoLike(1024, 1024));
  ASSERT_GT(whole.size(), 4 * jpeg::kInputBytes);
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "read fails" : "file shrinks");
    const char* expected = fails ? "the disk went away" : "has shrunk";
    // In the header: the decoding does not start, and says why.
    try {
      StartJpegDecoding(std::make_unique<DamagedBytes>(whole, 100, fails), {});
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    // In the data: the rows decoded are shown, the rest is grey.
    DecodedRaster started =
        StartJpegDecoding(std::make_unique<DamagedBytes>(whole, whole.size() / 2, fails), {});
    started.decoding->WaitUntilDecoded();
    const Raster& raster = *started.raster;
    EXPECT_TRUE(Near(raster.At(8, 8), test::PhotoLike(1024, 1024)(8, 8), 24));
    EXPECT_EQ(raster.At(512, 1023), kUndecodedPixel);
  }
}

// A progressive file's scans are all read before its first row, which takes as long as its
// entropy decoding (seconds for a large file, longer from a slow disk): they are read on the
// decoding's thread, and the set-up reads no more than the header, whose window on the file is
// the first read. Let through, the rest gives the pixels of one decoding.
TEST(JpegDecoder, AProgressiveFilesScansAreReadWhereItsRowsAreDecoded) {
  constexpr int kSide = 1024;
  const Bytes file = test::WriteJpeg(kSide, kSide, test::PhotoLike(kSide, kSide),
                                     Options(JpegColour::kYCbCr, JpegSampling::k444, true));
  ASSERT_GT(file.size(), 4 * jpeg::kInputBytes);
  auto gate = std::make_shared<test::StepGate>();
  gate->Allow(1);
  auto starting = std::async(std::launch::async, [&] {
    return StartJpegDecoding(
        std::make_unique<test::WatchedBytes>(file, [gate](std::size_t) { gate->TakeNext(); }),
        {kSide / 3, kSide / 3});
  });
  const bool setUpAlone = starting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(setUpAlone) << "the set-up waited for the scans";
  EXPECT_EQ(gate->Taken(), 1);
  gate->Allow(1 << 30);
  const DecodedRaster started = starting.get();
  started.decoding->WaitUntilDecoded();
  EXPECT_TRUE(started.raster->pixels == Decode(file, {kSide / 3, kSide / 3}).pixels);
}

// A picture dropped while its scans are still being read (a close, another picture chosen)
// stops the reading soon instead of waiting for the rest of the file: here each read of the
// file takes a few milliseconds, as from a slow disk, and the picture is dropped once the
// scans are being read.
TEST(JpegDecoder, ADroppedProgressiveFileStopsReadingItsScans) {
  constexpr int kSide = 2048;
  JpegOptions options = Options(JpegColour::kYCbCr, JpegSampling::k444, true);
  options.quality = 100;
  const Bytes file = test::WriteJpeg(kSide, kSide, test::PhotoLike(kSide, kSide), options);
  const std::size_t reads = file.size() / jpeg::kInputBytes;
  ASSERT_GT(reads, 40u);
  auto taken = std::make_shared<std::atomic<std::size_t>>(0);
  {
    const DecodedRaster started =
        StartJpegDecoding(std::make_unique<test::WatchedBytes>(file,
                                                               [taken](std::size_t) {
                                                                 ++*taken;
                                                                 std::this_thread::sleep_for(
                                                                     std::chrono::milliseconds(5));
                                                               }),
                          {kSide / 3, kSide / 3});
    // Dropped once the scans are being read.
    for (int wait = 0; taken->load() < 3 && wait < 1000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(taken->load(), 3u);
  }
  EXPECT_LT(taken->load(), reads / 2) << "of " << reads << " reads";
}

// ---------------------------------------------------------------------------------------
// Malformed and hostile files.

TEST(JpegDecoder, RejectsEmptyAndForeignData) {
  std::mt19937 random(1234);
  Bytes noise(4096);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  const Bytes png_signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes soi_only = {0xFF, 0xD8};
  for (const Bytes& bytes : {Bytes{}, noise, png_signature, soi_only}) {
    EXPECT_THROW(Decode(bytes), EInvalidGraphic);
    EXPECT_THROW(ReadJpegSize(bytes), EInvalidGraphic);
  }
}

TEST(JpegDecoder, ErrorMessageComesFromLibjpeg) {
  try {
    Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'});
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("Not a JPEG file"), std::string::npos) << e.what();
  }
}

TEST(JpegDecoder, TruncatedHeaderIsAnError) {
  const Bytes whole = FourColours(64, 64, Options(JpegColour::kYCbCr, JpegSampling::k420, false));
  const std::size_t sos = FindSegment(whole, 0xDA);
  ASSERT_NE(sos, std::string::npos);
  for (std::size_t cut : {std::size_t{3}, std::size_t{20}, sos / 2, sos}) {
    EXPECT_THROW(Decode(Bytes(whole.begin(), whole.begin() + cut)), EInvalidGraphic)
        << "cut at " << cut;
  }
}

// A file cut inside its image data is shown as far as it goes, like other viewers do; the
// missing part comes out grey. A progressive file's earlier scans still cover the whole
// picture: at this size its brightness coefficients are held in large buffers, its colour
// ones in small blocks, and what the last scan left unwritten must read as zero in both.
TEST(JpegDecoder, TruncatedDataShowsTheDecodedPart) {
  constexpr int kSide = 1024;
  const test::PixelSource photo = test::PhotoLike(kSide, kSide);
  for (bool progressive : {false, true}) {
    const Bytes whole = test::WriteJpeg(
        kSide, kSide, photo, Options(JpegColour::kYCbCr, JpegSampling::k420, progressive));
    // Halfway through the data of the last scan (the only one of a baseline file).
    const std::size_t sos = LastScan(whole);
    const std::size_t cut = sos + (whole.size() - sos) / 2;
    const Raster raster = Decode(Bytes(whole.begin(), whole.begin() + cut), {kSide, kSide});
    ASSERT_EQ((Size{raster.width, raster.height}), (Size{kSide, kSide})) << progressive;
    EXPECT_TRUE(Near(raster.At(8, 8), photo(8, 8), 24)) << progressive;
    if (progressive) {
      EXPECT_TRUE(Near(raster.At(kSide - 8, kSide - 8), photo(kSide - 8, kSide - 8), 24));
    } else {
      EXPECT_TRUE(Near(raster.At(kSide - 8, kSide - 4), 0x808080, 4));
    }
  }
}

// How many of the pixels every `step` in both directions of two rasters of one size differ
// (exactly, for a `tolerance` of 0; else as Near has it); the first few are reported.
int DifferingPixels(const Raster& actual, const Raster& expected, int step, int tolerance) {
  int differing = 0;
  for (int y = 0; y < actual.height; y += step) {
    for (int x = 0; x < actual.width; x += step) {
      const std::uint32_t a = actual.At(x, y), e = expected.At(x, y);
      const bool near = tolerance == 0 ? a == e : static_cast<bool>(Near(a, e, tolerance));
      if (!near && ++differing <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  }
  return differing;
}

// A progressive picture whose coefficients fill many large pages: as the output goes down the
// picture the pages above it are given back, and no row may be read after its page went. The
// photo is compared with its baseline twin every 16 pixels, at its own size and at a scale.
TEST(JpegDecoder, ProgressiveRowsAreAllReadBeforeTheirMemoryGoes) {
  constexpr int kSide = 2048;
  const test::PixelSource photo = test::PhotoLike(kSide, kSide);
  const auto encode = [&](bool progressive) {
    return test::WriteJpeg(kSide, kSide, photo,
                           Options(JpegColour::kYCbCr, JpegSampling::k444, progressive));
  };
  const Bytes baseline = encode(false), progressive = encode(true);
  for (const Size cover : {Size{kSide, kSide}, Size{kSide / 3, kSide / 3}}) {
    const Raster expected = Decode(baseline, cover), actual = Decode(progressive, cover);
    ASSERT_EQ((Size{actual.width, actual.height}), (Size{expected.width, expected.height}));
    EXPECT_EQ(DifferingPixels(actual, expected, 16, 6), 0) << actual.width << " wide";
  }
}

// libjpeg decoding a file on its own, with its own memory manager, at numerator/8, into
// `out`; false where it fails. Nothing here has a destructor for its longjmp to skip.
struct PlainDecoder {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
};

bool DecodeWithLibjpegAlone(PlainDecoder& d, const Bytes& file, unsigned numerator, Raster& out) {
  d.info.err = jpeg_std_error(&d.errors);
  d.errors.error_exit = [](j_common_ptr info) {
    std::longjmp(static_cast<PlainDecoder*>(info->client_data)->jump, 1);
  };
  d.errors.emit_message = [](j_common_ptr, int) {};
  d.info.client_data = &d;
  if (setjmp(d.jump)) return false;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  d.info.scale_num = numerator;
  d.info.scale_denom = 8;
  d.info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  jpeg_start_decompress(&d.info);
  out = MakeRaster(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));
  while (d.info.output_scanline < d.info.output_height) {
    auto* row = reinterpret_cast<JSAMPLE*>(&out.At(0, static_cast<int>(d.info.output_scanline)));
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  return true;
}

Raster DecodeWithLibjpegAlone(const Bytes& file, unsigned numerator) {
  PlainDecoder decoder{};
  Raster raster;
  const bool ok = DecodeWithLibjpegAlone(decoder, file, numerator, raster);
  jpeg_destroy_decompress(&decoder.info);
  if (!ok) throw std::runtime_error("libjpeg refused the file");
  return raster;
}

// Shown at a reduced scale, a progressive file's blocks are held as what that scale reads of
// them. At every scale the pixels are exactly those libjpeg gives on its own, holding the
// blocks whole: Huffman and arithmetic coding (whose refining scans both depend on which
// coefficients are already non-zero), subsampled chroma (decoded at twice the scale of the
// brightness), grey, and files cut short (whose output smooths the blocks the data left
// coarse, reading the rows around each). The picture has more rows of blocks than libjpeg
// asks for at once.
struct ReferenceCase {
  const char* name;
  JpegOptions options;
  bool cut;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class JpegScaledProgressiveTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(JpegScaledProgressiveTest, EveryScaleGivesLibjpegsOwnPixels) {
  const ReferenceCase& c = GetParam();
  constexpr int kWidth = 328, kHeight = 264;
  Bytes file = test::WriteJpeg(kWidth, kHeight, test::PhotoLike(kWidth, kHeight), c.options);
  if (c.cut) file.resize(file.size() * 2 / 3);
  for (unsigned numerator = 1; numerator <= 8; ++numerator) {
    const Raster expected = DecodeWithLibjpegAlone(file, numerator);
    const Raster actual = Decode(file, {expected.width, expected.height});
    ASSERT_EQ((Size{actual.width, actual.height}), (Size{expected.width, expected.height}))
        << numerator << "/8";
    EXPECT_EQ(DifferingPixels(actual, expected, 1, 0), 0) << numerator << "/8";
  }
}

JpegOptions Arithmetic(JpegOptions options) {
  options.arithmetic = true;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegScaledProgressiveTest,
    ::testing::Values(
        ReferenceCase{"Huffman444", Options(JpegColour::kYCbCr, JpegSampling::k444, true), false},
        ReferenceCase{"Huffman420", Options(JpegColour::kYCbCr, JpegSampling::k420, true), false},
        ReferenceCase{"Grey", Options(JpegColour::kGrey, JpegSampling::k444, true), false},
        ReferenceCase{"Arithmetic420",
                      Arithmetic(Options(JpegColour::kYCbCr, JpegSampling::k420, true)), false},
        ReferenceCase{"Huffman420Cut", Options(JpegColour::kYCbCr, JpegSampling::k420, true), true},
        ReferenceCase{"Arithmetic444Cut",
                      Arithmetic(Options(JpegColour::kYCbCr, JpegSampling::k444, true)), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A progressive file cut short (a download broken off): the scans that arrived cover the whole
// picture coarsely, and libjpeg smooths the blocks whose later scans are missing, reading the
// rows of blocks around each, more of them than it asks its memory for near the top. Every
// subsampling (brightness blocks 1 or 2 across and down, colour blocks held at the scale or at
// twice it), every cut and every scale gives exactly libjpeg's own pixels.
struct CutCase {
  std::string name;
  JpegOptions options;
  // Where the file ends: inside scan `scan` (0 the first; negative counts from the last), at
  // `fraction` of its length (0 at its marker).
  int scan;
  double fraction;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class JpegCutProgressiveTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(JpegCutProgressiveTest, EveryScaleGivesLibjpegsOwnPixels) {
  const CutCase& c = GetParam();
  constexpr int kWidth = 328, kHeight = 264;
  Bytes file = test::WriteJpeg(kWidth, kHeight, test::PhotoLike(kWidth, kHeight), c.options);
  std::vector<std::size_t> ends = ScanStarts(file);
  ends.push_back(file.size());
  const int scans = static_cast<int>(ends.size()) - 1;
  ASSERT_GE(scans, 6);
  const int scan = c.scan >= 0 ? c.scan : scans + c.scan;
  file.resize(ends[scan] + static_cast<std::size_t>(
                               c.fraction * static_cast<double>(ends[scan + 1] - ends[scan])));
  for (unsigned numerator = 1; numerator <= 8; ++numerator) {
    const Raster expected = DecodeWithLibjpegAlone(file, numerator);
    const Raster actual = Decode(file, {expected.width, expected.height});
    ASSERT_EQ((Size{actual.width, actual.height}), (Size{expected.width, expected.height}))
        << numerator << "/8";
    EXPECT_EQ(DifferingPixels(actual, expected, 1, 0), 0) << numerator << "/8";
  }
}

std::vector<CutCase> CutCases() {
  struct Sampling {
    const char* name;
    JpegColour colour;
    JpegSampling sampling;
  };
  struct Cut {
    const char* name;
    int scan;
    double fraction;
  };
  static const Sampling samplings[] = {{"444", JpegColour::kYCbCr, JpegSampling::k444},
                                       {"422", JpegColour::kYCbCr, JpegSampling::k422},
                                       {"440", JpegColour::kYCbCr, JpegSampling::k440},
                                       {"420", JpegColour::kYCbCr, JpegSampling::k420},
                                       {"Grey", JpegColour::kGrey, JpegSampling::k444}};
  static const Cut cuts[] = {{"OnlyDc", 1, 0.0},
                             {"InFirstAc", 1, 0.5},
                             {"InSecondAc", 2, 0.3},
                             {"InARefiningScan", -3, 0.5},
                             {"InTheLastScan", -1, 0.7}};
  std::vector<CutCase> cases;
  for (const Sampling& sampling : samplings) {
    for (const Cut& cut : cuts) {
      cases.push_back({std::string(sampling.name) + cut.name,
                       Options(sampling.colour, sampling.sampling, true), cut.scan, cut.fraction});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCutProgressiveTest, ::testing::ValuesIn(CutCases()),
                         [](const auto& info) { return info.param.name; });

// A picture's size is limited only by what is held for it: its rows are averaged into a raster
// of the screen's size as they come. A 65500 x 65500 frame (4.3 gigapixels) decoded at its own
// size would need a raster beyond the pixel limit, refused before anything is allocated; a
// 72-megapixel photo shown on a screen decodes at 1/8, grey past its data.
TEST(JpegDecoder, OnlyARasterBeyondThePixelLimitIsRefused) {
  const Bytes small = FourColours(16, 16, Options(JpegColour::kYCbCr, JpegSampling::k420, false));
  EXPECT_THROW(Decode(WithFrameSize(small, 0xC0, 65500, 65500)), EPictureTooLarge);
  const Bytes photo = WithFrameSize(small, 0xC0, 9000, 8000);
  EXPECT_THROW(Decode(photo), EPictureTooLarge);
  const Raster shown = Decode(photo, {640, 480});
  ASSERT_EQ((Size{shown.width, shown.height}), (Size{640, 480}));
  EXPECT_TRUE(Near(shown.At(639, 479), 0x808080, 2));
  EXPECT_EQ(ReadJpegSize(photo), (Size{9000, 8000}));
}

// A few hundred bytes declaring a large progressive picture: whether its coefficients, held
// as the full-HD screen's scale reads them, fit libjpeg's memory cap decides. Refused ones fail
// before allocating. A 24-megapixel 4:4:4 photo (3/8), an 8192 x 8192 4:4:4 one (2/8) and a
// 108-megapixel 4:2:0 one (2/8, its colour at 4/8, whose blocks are held whole only where
// everything fits so) show; a 108-megapixel 4:4:4 one and a wide one shown at its own size
// (no scale brings its height to the screen's) do not.
struct CoefficientCase {
  const char* name;
  JpegSampling sampling;
  int width, height;
  bool fits;
};

class JpegCoefficientLimitTest : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(JpegCoefficientLimitTest, RefusesOnlyWhatPassesTheMemoryCap) {
  const CoefficientCase& c = GetParam();
  const Bytes small = FourColours(16, 16, Options(JpegColour::kYCbCr, c.sampling, true));
  const Bytes hostile = WithFrameSize(small, 0xC2, c.width, c.height);
  ASSERT_LT(hostile.size(), 1024u);
  try {
    const Raster r = Decode(hostile, {1920, 1080});
    EXPECT_TRUE(c.fits) << "decoded to " << r.width << "x" << r.height;
  } catch (const EPictureTooLarge& e) {
    FAIL() << "rejected by the pixel limit, not the memory cap: " << e.what();
  } catch (const EInvalidGraphic& e) {
    EXPECT_FALSE(c.fits) << e.what();
    EXPECT_NE(std::string(e.what()).find("Backing store"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegCoefficientLimitTest,
    ::testing::Values(CoefficientCase{"photo24MP444", JpegSampling::k444, 6000, 4000, true},
                      CoefficientCase{"square444", JpegSampling::k444, 8192, 8192, true},
                      CoefficientCase{"phone108MP420", JpegSampling::k420, 12000, 9000, true},
                      CoefficientCase{"phone108MP444", JpegSampling::k444, 12000, 9000, false},
                      CoefficientCase{"wide444", JpegSampling::k444, 65000, 1032, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The last scan of a progressive file repeated thousands of times: rejected once the scans
// have walked the picture's blocks jpeg::kMaxBlockPasses times, long before the last one.
TEST(JpegDecoder, RejectsTooManyScans) {
  const Bytes file = FourColours(64, 64, Options(JpegColour::kGrey, JpegSampling::k444, true));
  const auto last_scan = file.begin() + static_cast<std::ptrdiff_t>(LastScan(file));
  const auto end = file.end() - 2;  // the end-of-image marker
  Bytes hostile(file.begin(), end);
  for (int i = 0; i < jpeg::kMaxScans * 4; ++i) hostile.insert(hostile.end(), last_scan, end);
  hostile.insert(hostile.end(), {0xFF, 0xD9});
  try {
    Decode(hostile);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("too many scans"), std::string::npos) << e.what();
  }
}

// Random damage anywhere in good files: each variant is refused with the library's
// exception or decodes to a picture; nothing else escapes (sanitizer runs catch memory
// faults). Each is shown at half its size and at 3/8, where a progressive file keeps only part
// of each block.
TEST(JpegDecoder, SurvivesCorruptedFiles) {
  const std::vector<Bytes> originals = {
      FourColours(40, 24, Options(JpegColour::kYCbCr, JpegSampling::k420, false)),
      FourColours(40, 24, Options(JpegColour::kYCbCr, JpegSampling::k444, true)),
      FourColours(40, 24, Options(JpegColour::kCmyk, JpegSampling::k444, false))};
  std::mt19937 random(42);
  for (const Bytes& original : originals) {
    for (int variant = 0; variant < 300; ++variant) {
      Bytes bytes = original;
      const int damage = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < damage; ++i) {
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      for (const Size cover : {Size{20, 12}, Size{14, 9}}) {
        // Decoded in steps, a file one decoding reads gives the same pixels; one it refuses
        // is refused at the start, or shows what decoded before its rows failed.
        std::optional<Raster> whole;
        try {
          whole = Decode(bytes, cover);
        } catch (const EInvalidGraphic&) {
        }
        if (whole) {
          EXPECT_FALSE(whole->Empty());
          EXPECT_TRUE(DecodeInSteps(bytes, cover).pixels == whole->pixels) << variant;
        } else {
          try {
            EXPECT_FALSE(DecodeInSteps(bytes, cover).Empty());
          } catch (const EInvalidGraphic&) {
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace forms
