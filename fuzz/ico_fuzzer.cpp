// Fuzz target: .ico files, with BMP-style and PNG entries; and, on the first entry's bytes,
// the PNG structure check that guards the Windows build's decoder of PNG entries.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "forms/graphics/codecs/IcoDecoder.h"
#include "forms/graphics/codecs/PngLayout.h"

namespace {

// Where the first directory entry says its image starts: 6 bytes of header, then the
// offset field at byte 12 of the 16-byte entry.
std::size_t FirstEntryOffset(const std::uint8_t* data, std::size_t size) {
  if (size < 22) return size;
  const std::size_t offset = data[18] | data[19] << 8 | data[20] << 16 |
                             static_cast<std::size_t>(data[21]) << 24;
  return offset < size ? offset : size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t entry = FirstEntryOffset(data, size);
  try {
    forms::CheckPngLayout({data + entry, size - entry});
  } catch (const forms::EInvalidGraphic&) {
  }
  forms::fuzz::DecodeChecked([&] { return forms::DecodeIco({data, size}); });
  return 0;
}
