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
#include "forms/graphics/codecs/RowShrinker.h"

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
std::uint64_t ChoosePixelOffset(std::uint64_t dibSize, const DibHeader& h, std::uint64_t given) {
  if (given >= h.paletteOffset && given < dibSize) return given;
  const std::uint64_t computed = h.PixelOffsetAfterPalette();
  if (computed > dibSize) {
    throw EInvalidGraphic("bitmap is truncated: its pixel data would start at byte " +
                          std::to_string(computed) + " of " + std::to_string(dibSize));
  }
  return computed;
}

bool AnyTranslucent(const Raster& raster) {
  return std::any_of(raster.pixels.begin(), raster.pixels.end(),
                     [](std::uint32_t pixel) { return (pixel >> 24) != 0xFF; });
}

// A DIB at `start` in `source`: its header, palette and the place of its pixels.
class DibReader {
 public:
  // Everything a header, its masks and a palette can take: the rest is pixels.
  static constexpr std::uint64_t kHeadBytes = 64 * 1024;

  DibReader(ByteSource& source, std::uint64_t start, DibKind kind, std::uint64_t givenOffset)
      : source_(source), start_(start), kind_(kind) {
    const auto head = source.BytesUpTo(start, kHeadBytes);
    head_.assign(head.begin(), head.end());
    const ByteReader in(head_, "bitmap");
    h_ = ParseDibHeader(in, kind);
    const std::uint64_t dibSize = source.Size() - start;
    offset_ = ChoosePixelOffset(dibSize, h_, givenOffset);
    palette_ = ReadPalette(in, h_, offset_);
  }

  ShrunkPicture Decode(Size cover) {
    ShrunkPicture picture = h_.IsRle() ? DecodeRleRows(cover) : DecodeUncompressedRows(cover);
    picture.raster.hasAlpha = AnyTranslucent(picture.raster);
    return picture;
  }

 private:
  ShrunkPicture DecodeRleRows(Size cover) {
    RowShrinker rows({h_.width, h_.height}, cover, false);
    const std::uint64_t at = start_ + offset_;
    DecodeRle(source_, at, source_.Size() - at, h_.bitCount, palette_, h_.width, h_.height, rows);
    return rows.Finish();
  }

  ShrunkPicture DecodeUncompressedRows(Size cover) {
    // Checked before the raster is allocated, so a tiny file cannot claim a huge picture.
    const std::uint64_t at = start_ + offset_;
    const std::uint64_t needed = DibRowBytesNeeded(h_);
    if (!source_.Has(at, needed)) {
      throw EInvalidGraphic("bitmap pixel data is truncated: " + std::to_string(h_.width) + "x" +
                            std::to_string(h_.height) + " pixels need " + std::to_string(needed) +
                            " bytes, " + std::to_string(source_.Size() - at) + " are left");
    }
    const DibRowConverter converter(h_, palette_);
    const bool alphaUsed = converter.HasAlphaField() && AnyAlpha(converter, at);
    const bool masked = kind_ == DibKind::IconMask && !alphaUsed;
    RowShrinker rows({h_.width, h_.height}, cover, !alphaUsed && !masked);
    const std::uint64_t stride = DibStride(h_.width, h_.bitCount);
    const std::uint64_t maskAt = at + stride * h_.height;
    const std::uint64_t maskStride = DibStride(h_.width, 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(h_.width));
    // In the order the rows are stored: the file is read from front to back.
    for (int r = 0; r < h_.height; ++r) {
      converter.Convert(source_.Bytes(at + stride * r, converter.RowBytes()).data(), pixels.data(),
                        alphaUsed);
      if (masked) {
        const auto mask = source_.Bytes(maskAt + maskStride * r, (h_.width + 7) / 8);
        ApplyAndMaskRow(mask.data(), pixels.data(), h_.width);
      }
      rows.AddRow(h_.topDown ? r : h_.height - 1 - r, pixels.data());
    }
    return rows.Finish();
  }

  // Whether any pixel's alpha field is non-zero; read up to the first that is.
  bool AnyAlpha(const DibRowConverter& converter, std::uint64_t at) {
    const std::uint64_t stride = DibStride(h_.width, h_.bitCount);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(h_.width));
    for (int r = 0; r < h_.height; ++r) {
      converter.Convert(source_.Bytes(at + stride * r, converter.RowBytes()).data(), pixels.data(),
                        true);
      if (std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24; })) {
        return true;
      }
    }
    return false;
  }

  ByteSource& source_;
  const std::uint64_t start_;
  const DibKind kind_;
  std::vector<std::uint8_t> head_;
  DibHeader h_;
  std::uint64_t offset_ = 0;
  std::vector<std::uint32_t> palette_;
};

// The DIB after the file header of a .bmp file.
ShrunkPicture DecodeBmpFile(ByteSource& file, Size cover) {
  if (file.Size() < 2 || file.Bytes(0, 2)[0] != 'B' || file.Bytes(0, 2)[1] != 'M') {
    throw EInvalidGraphic("not a bitmap file: the 'BM' signature is missing");
  }
  const auto header = file.Bytes(0, kFileHeaderSize);
  const std::uint32_t pixelOffset = ByteReader(header, "bitmap file").U32(10);
  // An offset inside the file header itself is nonsense; 0 lets the DIB decoder compute it.
  const std::uint64_t inDib = pixelOffset > kFileHeaderSize ? pixelOffset - kFileHeaderSize : 0;
  return DibReader(file, kFileHeaderSize, DibKind::Plain, inDib).Decode(cover);
}

}  // namespace

Raster DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, std::size_t pixelOffset) {
  MemoryBytes source(dib, "bitmap");
  return DibReader(source, 0, kind, pixelOffset).Decode({}).raster;
}

ShrunkPicture DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, Size cover) {
  MemoryBytes source(dib, "bitmap");
  return DibReader(source, 0, kind, 0).Decode(cover);
}

Raster DecodeBmp(std::span<const std::uint8_t> file) {
  MemoryBytes source(file, "bitmap file");
  return DecodeBmpFile(source, {}).raster;
}

ShrunkPicture DecodeBmp(ByteSource& file, Size cover) { return DecodeBmpFile(file, cover); }

}  // namespace forms
