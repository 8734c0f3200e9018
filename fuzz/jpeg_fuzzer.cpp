// Fuzz target: JPEG files, decoded for a cover whose size the input's first bytes choose
// (JpegCover.h), so that every DCT scale and a progressive file's kept coefficients are reached
// whatever the picture's size; the program's own full-HD cover is among the sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "JpegCover.h"
#include "forms/graphics/codecs/JpegDecoder.h"

namespace {

// 2 megapixels: all a fuzz-sized file needs to reach every scale with the cover chosen.
constexpr long long kLargestPixels = 1LL << 21;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using forms::fuzz::Expect;
  if (size < forms::fuzz::kJpegCoverBytes) return 0;
  const std::span<const std::uint8_t, forms::fuzz::kJpegCoverBytes> control(
      data, forms::fuzz::kJpegCoverBytes);
  const std::span<const std::uint8_t> bytes(data + control.size(), size - control.size());
  forms::Size stored;
  try {
    stored = forms::ReadJpegSize(bytes);
  } catch (const forms::EInvalidGraphic&) {
    return 0;
  }
  Expect(stored.width > 0 && stored.height > 0, "a JPEG header gives a positive size");
  // Larger pictures (a header can declare 4.3 gigapixels) run the same code for longer: under
  // the sanitizers and the coverage counters, seconds for each input (3 s for 3 megapixels on a
  // busy machine). The unit tests and the hostile corpus decode them.
  if (static_cast<long long>(stored.width) * stored.height > kLargestPixels) return 0;
  const forms::Size cover = forms::fuzz::JpegCover(control, stored);
  forms::fuzz::DecodeChecked(
      [&] { return forms::DecodeJpeg(bytes, cover); },
      [&](const forms::Raster& raster) {
        // The picture's size, reduced on each axis to the cover's where it is larger.
        Expect(raster.width == std::min(stored.width, cover.width) &&
                   raster.height == std::min(stored.height, cover.height),
               "a JPEG is shown at its size, reduced to the cover's where larger");
      });
  return 0;
}
