// Fuzz target: whole .bmp files, and the same bytes as the bare DIBs found inside icons.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  forms::fuzz::DecodeChecked([&] { return forms::DecodeBmp(bytes); });
  if (size > 14) {
    // The file minus its file header is a plain DIB; icons hold the same with a mask.
    const auto dib = bytes.subspan(14);
    forms::fuzz::DecodeChecked([&] { return forms::DecodeDib(dib); });
    forms::fuzz::DecodeChecked([&] { return forms::DecodeDib(dib, forms::DibKind::IconMask); });
  }
  return 0;
}
