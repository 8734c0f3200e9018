// Fuzz target: JPEG files, decoded to cover a full-HD screen as the program does.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/JpegDecoder.h"

namespace {

constexpr forms::Size kCover{1920, 1080};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using forms::fuzz::Expect;
  const std::span<const std::uint8_t> bytes(data, size);
  forms::fuzz::DecodeChecked(
      [&] { return forms::DecodeJpeg(bytes, kCover); },
      [&](const forms::Raster& raster) {
        // Scaled only while the result still covers the screen.
        const forms::Size stored = forms::ReadJpegSize(bytes);
        const bool covers = raster.width >= kCover.width && raster.height >= kCover.height;
        const bool full = raster.width == stored.width && raster.height == stored.height;
        Expect(covers || full, "a scaled JPEG still covers the screen");
      });
  try {
    const forms::Size stored = forms::ReadJpegSize(bytes);
    Expect(stored.width > 0 && stored.height > 0, "a JPEG header gives a positive size");
  } catch (const forms::EInvalidGraphic&) {
  }
  return 0;
}
