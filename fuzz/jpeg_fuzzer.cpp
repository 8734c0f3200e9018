// Fuzz target: JPEG files, decoded to cover a full-HD screen as the program does, and at a
// third of their size.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/JpegDecoder.h"

namespace {

constexpr forms::Size kCover{1920, 1080};
constexpr long long kSecondDecodePixels = 4LL << 20;

// The raster is the picture's size, reduced on each axis to the cover's where it is larger.
void ExpectShownSize(const forms::Raster& raster, forms::Size stored, forms::Size cover) {
  forms::fuzz::Expect(raster.width == std::min(stored.width, cover.width) &&
                          raster.height == std::min(stored.height, cover.height),
                      "a JPEG is shown at its size, reduced to the cover's where larger");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using forms::fuzz::Expect;
  const std::span<const std::uint8_t> bytes(data, size);
  forms::fuzz::DecodeChecked([&] { return forms::DecodeJpeg(bytes, kCover); },
                             [&](const forms::Raster& raster) {
                               ExpectShownSize(raster, forms::ReadJpegSize(bytes), kCover);
                             });
  try {
    const forms::Size stored = forms::ReadJpegSize(bytes);
    Expect(stored.width > 0 && stored.height > 0, "a JPEG header gives a positive size");
    // Most fuzz-sized pictures are smaller than the screen: a third of their size takes the
    // reduced scales too, where a multi-scan file keeps only part of each block. (Pictures
    // whose header claims a large size are decoded once: that is slow enough.)
    if (static_cast<long long>(stored.width) * stored.height <= kSecondDecodePixels) {
      const forms::Size third{(stored.width + 2) / 3, (stored.height + 2) / 3};
      forms::fuzz::DecodeChecked(
          [&] { return forms::DecodeJpeg(bytes, third); },
          [&](const forms::Raster& raster) { ExpectShownSize(raster, stored, third); });
    }
  } catch (const forms::EInvalidGraphic&) {
  }
  return 0;
}
