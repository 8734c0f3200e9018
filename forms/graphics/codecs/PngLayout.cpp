// PNG chunk walk: signature, header, chunk bounds and checksums.
#include "forms/graphics/codecs/PngLayout.h"

#include <algorithm>
#include <array>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteReader.h"

namespace forms {
namespace {

// Walks the chunks of a PNG held in memory, without decompressing image data, to learn the
// picture's size and whether it may be transparent. The first chunk must be the header, which
// gives the size and the alpha flag; a later tRNS chunk can still turn transparency on. The walk
// ends after IEND or at the end of the data.
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t BigEndian32(const ByteReader& reader, std::uint64_t offset) {
  const auto b = reader.Bytes(offset, 4);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

// The CRC-32 of PNG (the same as zlib's), over a chunk's type and data.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // Built on the first call, one entry per byte value, so the checksum loop takes one lookup per
  // byte.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

[[noreturn]] void Refuse(const std::string& why) { throw EInvalidGraphic("PNG: " + why); }

}  // namespace

PngLayout CheckPngLayout(std::span<const std::uint8_t> file) {
  const ByteReader reader(file, "PNG: the file");
  if (file.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    Refuse("not a PNG file");
  }
  std::uint64_t at = kSignature.size();
  bool first = true;
  PngLayout layout;
  while (at < file.size()) {
    const std::uint32_t length = BigEndian32(reader, at);
    if (length > kMaxChunkLength) Refuse("chunk length out of range");
    const auto typeAndData = reader.Bytes(at + 4, 4 + std::uint64_t{length});
    const std::string type(typeAndData.begin(), typeAndData.begin() + 4);
    // Bit 0x20 is what makes a letter lower case: IHDR starts with a capital and is critical, tRNS
    // does not and skips the checksum comparison.
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && BigEndian32(reader, at + 8 + length) != Crc32(typeAndData)) {
      Refuse("checksum error in chunk " + type);
    }
    if (first) {
      if (type != "IHDR" || length != 13) Refuse("the file does not start with its header");
      const std::uint32_t width = BigEndian32(reader, at + 8);
      const std::uint32_t height = BigEndian32(reader, at + 12);
      // The upper limit keeps both values positive when they are cast to int below.
      if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength) {
        Refuse("invalid image size");
      }
      CheckRasterSize(width, height);
      layout.size = {static_cast<int>(width), static_cast<int>(height)};
      constexpr std::uint8_t kAlphaChannel = 4;
      // Offset 17 is the colour type: 8 bytes of length and type, 8 of width and height, 1 of bit
      // depth. Types 4 and 6 contain the alpha bit.
      layout.transparent = (reader.U8(at + 17) & kAlphaChannel) != 0;
      first = false;
    }
    if (type == "tRNS") layout.transparent = true;
    // Length, type and checksum add 12 bytes to the data: the 13-byte header at 8 leads to 33.
    at += 12 + std::uint64_t{length};
    if (type == "IEND") break;
  }
  // Reached with no chunk read only when the file is just the 8-byte signature.
  if (first) Refuse("no header");
  return layout;
}

}  // namespace forms
