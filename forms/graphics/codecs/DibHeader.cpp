// Reading and validating the header versions of a DIB (core, OS/2 2.x, info, V2-V5).
#include "forms/graphics/codecs/DibHeader.h"

#include <string>

#include "forms/Exceptions.h"

namespace forms {
namespace {

constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kOs2ShortHeader = 16;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kOs2Header = 64;

[[noreturn]] void Reject(const std::string& why) { throw EInvalidGraphic("bitmap " + why); }

constexpr std::int64_t kMostRowPixels = std::int64_t{1} << 22;

bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

bool KnownBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Width, height, planes and bit count sit in different places in the core header.
struct Dimensions {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int planes = 0;
  int bitCount = 0;
};

Dimensions ReadDimensions(const ByteReader& in, std::uint32_t headerSize) {
  if (headerSize == kCoreHeader) {
    return {in.U16(4), in.U16(6), in.U16(8), in.U16(10)};
  }
  return {in.I32(4), in.I32(8), in.U16(12), in.U16(14)};
}

void CheckCompression(const DibHeader& h) {
  switch (h.compression) {
    case kBiRgb:
      return;
    case kBiRle8:
    case kBiRle4:
      if (h.bitCount != (h.compression == kBiRle8 ? 8 : 4)) {
        Reject("uses RLE compression with " + std::to_string(h.bitCount) + " bits per pixel");
      }
      if (h.topDown) Reject("uses RLE compression with top-down rows, which is not allowed");
      return;
    case kBiBitFields:
    case kBiAlphaBitFields:
      // OS/2 reuses the value 3 for Huffman coding, which is not supported.
      if (h.headerSize == kOs2Header) Reject("uses OS/2 Huffman compression (unsupported)");
      if (h.bitCount != 16 && h.bitCount != 32) {
        Reject("uses bit fields with " + std::to_string(h.bitCount) + " bits per pixel");
      }
      return;
    default:
      Reject("uses unsupported compression " + std::to_string(h.compression));
  }
}

// Masks live after a 40-byte header and inside the larger ones; BI_RGB ignores them.
void ReadMasks(const ByteReader& in, DibKind kind, DibHeader& h) {
  const bool bitFields = h.compression == kBiBitFields || h.compression == kBiAlphaBitFields;
  if (bitFields) {
    const bool alphaMask =
        h.headerSize == kInfoHeader ? h.compression == kBiAlphaBitFields : h.headerSize >= 56;
    const int count = alphaMask ? 4 : 3;
    for (int i = 0; i < count; ++i) h.masks[i] = in.U32(kInfoHeader + 4 * i);
    if (h.headerSize == kInfoHeader) h.paletteOffset += 4 * count;
  } else if (h.bitCount == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (h.bitCount == 32) {
    // A plain 32-bit bitmap's fourth byte is unused, but icons keep their alpha there.
    h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, kind == DibKind::IconMask ? 0xFF000000u : 0u};
  }
}

void ReadPaletteLayout(const ByteReader& in, DibHeader& h) {
  h.paletteEntrySize = h.headerSize == kCoreHeader ? 3 : 4;
  const std::uint64_t used = h.headerSize >= kInfoHeader ? in.U32(32) : 0;
  if (h.bitCount <= 8) {
    h.paletteEntries = used == 0 ? (std::uint64_t{1} << h.bitCount) : used;
  } else {
    h.paletteEntries = used;  // an optional table that only lies in the way of the pixels
  }
}

}  // namespace

DibHeader ParseDibHeader(const ByteReader& in, DibKind kind) {
  DibHeader h;
  h.headerSize = in.U32(0);
  if (!KnownHeaderSize(h.headerSize)) {
    Reject("has an unknown header size of " + std::to_string(h.headerSize) + " bytes");
  }
  in.Need(0, h.headerSize);
  const Dimensions d = ReadDimensions(in, h.headerSize);
  if (d.planes != 1) Reject("has " + std::to_string(d.planes) + " planes instead of 1");
  if (!KnownBitCount(d.bitCount)) {
    Reject("has an unsupported " + std::to_string(d.bitCount) + " bits per pixel");
  }
  if (d.width <= 0 || d.height == 0) {
    Reject("has an invalid size " + std::to_string(d.width) + "x" + std::to_string(d.height));
  }
  h.bitCount = d.bitCount;
  h.topDown = d.height < 0;
  std::int64_t rows = h.topDown ? -d.height : d.height;
  if (kind == DibKind::IconMask) rows /= 2;  // the colour image, then the AND mask
  CheckRasterSize(d.width, rows);
  // A row is decoded whole: no wider than 16 MB of pixels (a photo's rows are a few
  // thousand pixels).
  if (d.width > kMostRowPixels) Reject("has rows of more than 4,194,304 pixels");
  h.width = static_cast<int>(d.width);
  h.height = static_cast<int>(rows);
  h.compression = h.headerSize > kOs2ShortHeader ? in.U32(16) : kBiRgb;
  CheckCompression(h);
  if (kind == DibKind::IconMask && h.IsRle()) Reject("icon image uses RLE compression");
  h.paletteOffset = h.headerSize;
  ReadMasks(in, kind, h);
  ReadPaletteLayout(in, h);
  return h;
}

}  // namespace forms
