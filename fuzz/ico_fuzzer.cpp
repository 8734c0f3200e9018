// Fuzz target: .ico files, with BMP-style and PNG entries.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/IcoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  forms::fuzz::DecodeChecked([&] { return forms::DecodeIco({data, size}); });
  return 0;
}
