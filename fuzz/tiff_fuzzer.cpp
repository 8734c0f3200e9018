// Fuzz target: TIFF files through libtiff, and the structure check that guards the Windows
// build's decoder.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/TiffDecoder.h"
#include "forms/graphics/codecs/TiffLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const forms::TiffLayout layout = forms::CheckTiffLayout({data, size});
    if (layout.orientation < 1 || layout.orientation > 8) __builtin_trap();
  } catch (const forms::EInvalidGraphic&) {
  }
  forms::fuzz::DecodeChecked([&] { return forms::DecodeTiff({data, size}); });
  return 0;
}
