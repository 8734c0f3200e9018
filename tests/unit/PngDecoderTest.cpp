// Tests of the PNG decoder: pixel layout, alpha, size limits and quiet errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/PngDecoder.h"
#include "forms/graphics/codecs/PngLayout.h"
#include "support/PngWriter.h"

namespace forms {
namespace {

Raster Sample(bool withAlpha) {
  Raster r = MakeRaster(3, 2);
  r.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456};
  if (withAlpha) {
    r.pixels[1] = 0x8000FF00;
    r.pixels[4] = 0x00000000;
  }
  r.hasAlpha = withAlpha;
  return r;
}

TEST(PngDecoder, DecodesOpaqueAndTranslucentPictures) {
  for (bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha);
    const Raster in = Sample(withAlpha);
    const Raster out = DecodePng(test::WritePng(in));
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(out.pixels, in.pixels);
    EXPECT_EQ(out.hasAlpha, withAlpha);
  }
}

std::vector<std::uint8_t> Changed(std::size_t at, std::uint8_t value) {
  std::vector<std::uint8_t> png = test::WritePng(Sample(true));
  png.at(at) = value;
  return png;
}

std::vector<std::uint8_t> Cut(std::size_t keep) {
  std::vector<std::uint8_t> png = test::WritePng(Sample(true));
  png.resize(keep);
  return png;
}

TEST(PngDecoder, MalformedDataRaisesWithoutPrintingAnything) {
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"badSignature", Changed(1, 'X')},
      {"headerCrcBroken", Changed(29, 0x00)},
      {"signatureOnly", Cut(8)},
      {"cutInHalf", Cut(test::WritePng(Sample(true)).size() / 2)},
      {"zeroWidth", test::WritePngHeaderOnly(0, 5)},
      {"stubImageData", test::WritePngHeaderOnly(4, 4)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(DecodePng(data), EInvalidGraphic);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// The structure check that runs before the system's decoder on Windows: it passes what is
// well formed, whatever the image data holds, and refuses broken structure.
TEST(PngLayout, PassesWellFormedChunksAndRefusesBrokenOnes) {
  for (const auto& good : {test::WritePng(Sample(false)), test::WritePng(Sample(true)),
                           test::WritePngHeaderOnly(4, 4)}) {
    EXPECT_NO_THROW(CheckPngLayout(good));
  }
  std::vector<std::uint8_t> noHeader = test::WritePng(Sample(false));
  noHeader[12] = 'i';  // the first chunk's type is no longer IHDR (and its checksum fails)
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> broken = {
      {"empty", {}},
      {"badSignature", Changed(1, 'X')},
      {"headerCrcBroken", Changed(29, 0x00)},
      {"signatureOnly", Cut(8)},
      {"cutInHalf", Cut(test::WritePng(Sample(true)).size() / 2)},
      {"zeroWidth", test::WritePngHeaderOnly(0, 5)},
      {"noHeader", noHeader},
  };
  for (const auto& [name, data] : broken) {
    SCOPED_TRACE(name);
    EXPECT_THROW(CheckPngLayout(data), EInvalidGraphic);
  }
  EXPECT_THROW(CheckPngLayout(test::WritePngHeaderOnly(20000, 20000)), EPictureTooLarge);
}

TEST(PngDecoder, SizeAboveTheLimitIsRefusedBeforeDecoding) {
  // Within libpng's own limits but above ours: our check must be the one that fires.
  EXPECT_THROW(DecodePng(test::WritePngHeaderOnly(20000, 20000)), EPictureTooLarge);
  // Beyond libpng's limits (and 32-bit arithmetic): refused all the same.
  EXPECT_THROW(DecodePng(test::WritePngHeaderOnly(3000000, 2000000)), EInvalidGraphic);
}

}  // namespace
}  // namespace forms
