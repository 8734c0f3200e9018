// The parsed, validated header of a DIB: everything the pixel decoders need to know.
#pragma once

#include <array>
#include <cstdint>

#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteReader.h"

namespace forms {

enum DibCompression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
  kBiAlphaBitFields = 6,
};

struct DibHeader {
  std::uint32_t headerSize = 0;
  int width = 0;
  int height = 0;  // rows of the picture: positive, and already halved for an icon entry
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  // Red, green, blue, alpha masks for 16 and 32 bits per pixel; a zero alpha mask means
  // the picture has no alpha channel.
  std::array<std::uint32_t, 4> masks{};
  std::uint64_t paletteOffset = 0;   // just past the header and any mask fields
  unsigned paletteEntrySize = 4;     // 3 for the core header's RGBTRIPLEs
  std::uint64_t paletteEntries = 0;  // as declared: what lies between header and pixels

  bool IsRle() const { return compression == kBiRle8 || compression == kBiRle4; }
  std::uint64_t PixelOffsetAfterPalette() const {
    return paletteOffset + paletteEntries * paletteEntrySize;
  }
};

// Reads and checks the header at the start of `in`. Throws EInvalidGraphic for anything
// this decoder does not accept and EPictureTooLarge above the pixel limit, so that nothing
// is allocated for a hostile header.
DibHeader ParseDibHeader(const ByteReader& in, DibKind kind);

}  // namespace forms
