// Whole .bmp files and bare DIBs: locating the palette and pixels, then decoding them.
#include "forms/graphics/codecs/BmpDecoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/codecs/DibHeader.h"
#include "forms/graphics/codecs/DibRle.h"
#include "forms/graphics/codecs/DibRows.h"

namespace forms {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// Always 2^bitCount entries for indexed pictures, so that any index a pixel holds can be
// looked up: entries the file declares but does not hold, or never declares, are black.
std::vector<std::uint32_t> ReadPalette(const ByteReader& in, const DibHeader& h,
                                       std::uint64_t pixelOffset) {
  if (h.bitCount > 8) return {};
  std::vector<std::uint32_t> palette(std::size_t{1} << h.bitCount, 0xFF000000u);
  // A palette never reaches into the pixels, however many colours the header claims.
  const std::uint64_t end = std::min(in.Size(), std::max(pixelOffset, h.paletteOffset));
  const std::uint64_t stored = (end - std::min(end, h.paletteOffset)) / h.paletteEntrySize;
  const std::uint64_t count = std::min({h.paletteEntries, stored, std::uint64_t{palette.size()}});
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto entry = in.Bytes(h.paletteOffset + i * h.paletteEntrySize, 3);
    palette[i] =
        0xFF000000u | (std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[0];
  }
  return palette;
}

// The caller's offset is honoured when it points past the header and masks and into the
// data; otherwise the pixels are taken to follow the palette directly.
std::uint64_t ChoosePixelOffset(const ByteReader& in, const DibHeader& h, std::uint64_t given) {
  if (given >= h.paletteOffset && given < in.Size()) return given;
  const std::uint64_t computed = h.PixelOffsetAfterPalette();
  if (computed > in.Size()) {
    throw EInvalidGraphic("bitmap is truncated: its pixel data would start at byte " +
                          std::to_string(computed) + " of " + std::to_string(in.Size()));
  }
  return computed;
}

bool AnyTranslucent(const Raster& raster) {
  return std::any_of(raster.pixels.begin(), raster.pixels.end(),
                     [](std::uint32_t pixel) { return (pixel >> 24) != 0xFF; });
}

Raster DecodeRleDib(const ByteReader& in, const DibHeader& h, std::uint64_t offset,
                    const std::vector<std::uint32_t>& palette) {
  Raster out = MakeRaster(h.width, h.height);
  // Pixels the stream skips are left untouched by the system's drawing too: transparent
  // is the nearest a standalone picture can come to that.
  std::fill(out.pixels.begin(), out.pixels.end(), 0u);
  DecodeRle(in.Bytes(offset, in.Size() - offset), h.bitCount, palette, out);
  return out;
}

Raster DecodeUncompressedDib(const ByteReader& in, const DibHeader& h, DibKind kind,
                             std::uint64_t offset, const std::vector<std::uint32_t>& palette) {
  // Checked before the raster is allocated, so a tiny file cannot claim a huge picture.
  const std::uint64_t needed = DibRowBytesNeeded(h);
  if (!in.Has(offset, needed)) {
    throw EInvalidGraphic("bitmap pixel data is truncated: " + std::to_string(h.width) + "x" +
                          std::to_string(h.height) + " pixels need " + std::to_string(needed) +
                          " bytes, " + std::to_string(in.Size() - offset) + " are left");
  }
  const std::uint64_t maskOffset = offset + DibStride(h.width, h.bitCount) * h.height;
  Raster out = MakeRaster(h.width, h.height);
  const bool alphaUsed = DecodeDibRows(in, offset, h, palette, out);
  if (kind == DibKind::IconMask && !alphaUsed) ApplyAndMask(in, maskOffset, h, out);
  return out;
}

}  // namespace

Raster DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, std::size_t pixelOffset) {
  const ByteReader in(dib, "bitmap");
  const DibHeader h = ParseDibHeader(in, kind);
  const std::uint64_t offset = ChoosePixelOffset(in, h, pixelOffset);
  const std::vector<std::uint32_t> palette = ReadPalette(in, h, offset);
  Raster out = h.IsRle() ? DecodeRleDib(in, h, offset, palette)
                         : DecodeUncompressedDib(in, h, kind, offset, palette);
  out.hasAlpha = AnyTranslucent(out);
  return out;
}

Raster DecodeBmp(std::span<const std::uint8_t> file) {
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    throw EInvalidGraphic("not a bitmap file: the 'BM' signature is missing");
  }
  const ByteReader in(file, "bitmap file");
  const std::uint32_t pixelOffset = in.U32(10);
  in.Need(0, kFileHeaderSize);
  // An offset inside the file header itself is nonsense; 0 lets the DIB decoder compute it.
  const std::uint64_t inDib = pixelOffset > kFileHeaderSize ? pixelOffset - kFileHeaderSize : 0;
  return DecodeDib(file.subspan(kFileHeaderSize), DibKind::Plain, static_cast<std::size_t>(inDib));
}

}  // namespace forms
