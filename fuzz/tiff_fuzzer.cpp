// Fuzz target: TIFF files through libtiff.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/TiffDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  forms::fuzz::DecodeChecked([&] { return forms::DecodeTiff({data, size}); });
  return 0;
}
