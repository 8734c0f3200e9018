// Whole .bmp files and bare DIBs: locating the palette and pixels, then decoding them.
#include "forms/graphics/codecs/BmpDecoder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/codecs/DibHeader.h"
#include "forms/graphics/codecs/DibRle.h"
#include "forms/graphics/codecs/DibRows.h"
#include "forms/graphics/codecs/PendingRows.h"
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

// A DIB at `start` in `source` whose header, palette and the place of its pixels have been
// read and checked, its rows still to decode. Rows of uncompressed pixels are read top row
// first, also from a bottom-up file (through the source's window backwards), so that they are
// final as they come; an RLE stream can only be read in its order, bottom row first.
class PendingDib final : public PendingRows {
 public:
  // Everything a header, its masks and a palette can take: the rest is pixels.
  static constexpr std::uint64_t kHeadBytes = 64 * 1024;

  // `owned`, if any, is `source`, kept for as long as the rows are decoded.
  PendingDib(std::unique_ptr<ByteSource> owned, ByteSource& source, std::uint64_t start,
             DibKind kind, std::uint64_t givenOffset, Size cover)
      : owned_(std::move(owned)), source_(source), kind_(kind) {
    const auto head = source.BytesUpTo(start, kHeadBytes);
    head_.assign(head.begin(), head.end());
    const ByteReader in(head_, "bitmap");
    h_ = ParseDibHeader(in, kind);
    const std::uint64_t dibSize = source.Size() - start;
    at_ = start + ChoosePixelOffset(dibSize, h_, givenOffset);
    palette_ = ReadPalette(in, h_, at_ - start);
    if (h_.IsRle()) {
      rows_.emplace(Size{h_.width, h_.height}, cover, false);
      rle_.emplace(source_, at_, source_.Size() - at_, h_.bitCount, palette_, h_.width, h_.height,
                   *rows_);
      rows_->Output()->hasAlpha = true;  // pixels the stream never reaches are transparent
    } else {
      StartUncompressed(cover);
    }
  }

  bool DecodeMore() override {
    if (rle_) return rle_->DecodeMore();
    const int stored = h_.topDown ? next_ : h_.height - 1 - next_;
    converter_->Convert(source_.Bytes(at_ + stride_ * stored, converter_->RowBytes()).data(),
                        pixels_.data(), alphaUsed_);
    if (masked_) {
      const auto mask = source_.Bytes(maskAt_ + maskStride_ * stored, (h_.width + 7) / 8);
      ApplyAndMaskRow(mask.data(), pixels_.data(), h_.width);
    }
    rows_->AddRow(next_, pixels_.data());
    return ++next_ < h_.height;
  }

  RowShrinker& Rows() override { return *rows_; }
  bool TopRowFirst() const override { return !rle_; }

 private:
  void StartUncompressed(Size cover) {
    // Checked before the raster is allocated, so a tiny file cannot claim a huge picture.
    const std::uint64_t needed = DibRowBytesNeeded(h_);
    if (!source_.Has(at_, needed)) {
      throw EInvalidGraphic("bitmap pixel data is truncated: " + std::to_string(h_.width) + "x" +
                            std::to_string(h_.height) + " pixels need " + std::to_string(needed) +
                            " bytes, " + std::to_string(source_.Size() - at_) + " are left");
    }
    converter_.emplace(h_, palette_);
    stride_ = DibStride(h_.width, h_.bitCount);
    alphaUsed_ = converter_->HasAlphaField() && AnyAlpha();
    masked_ = kind_ == DibKind::IconMask && !alphaUsed_;
    maskAt_ = at_ + stride_ * h_.height;
    maskStride_ = DibStride(h_.width, 1);
    pixels_.resize(static_cast<std::size_t>(h_.width));
    rows_.emplace(Size{h_.width, h_.height}, cover, !alphaUsed_ && !masked_);
    rows_->Output()->hasAlpha = alphaUsed_ || masked_;
  }

  // Whether any pixel's alpha field is non-zero; read up to the first that is.
  bool AnyAlpha() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(h_.width));
    for (int r = 0; r < h_.height; ++r) {
      converter_->Convert(source_.Bytes(at_ + stride_ * r, converter_->RowBytes()).data(),
                          pixels.data(), true);
      if (std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24; })) {
        return true;
      }
    }
    return false;
  }

  const std::unique_ptr<ByteSource> owned_;
  ByteSource& source_;
  const DibKind kind_;
  std::vector<std::uint8_t> head_;
  DibHeader h_;
  std::uint64_t at_ = 0;  // where the pixels start in the source
  std::vector<std::uint32_t> palette_;
  std::optional<RowShrinker> rows_;
  // RLE pixels.
  std::optional<RleRows> rle_;
  // Uncompressed pixels.
  std::optional<DibRowConverter> converter_;
  std::uint64_t stride_ = 0;
  bool alphaUsed_ = false;
  bool masked_ = false;
  std::uint64_t maskAt_ = 0;
  std::uint64_t maskStride_ = 0;
  std::vector<std::uint32_t> pixels_;
  int next_ = 0;  // the next row to decode, counted from the top
};

// Decodes the rows of `pending` here; the raster's transparency is then known exactly.
ShrunkPicture DecodeHere(PendingDib& pending) {
  ShrunkPicture picture = DecodeRowsLeft(pending);
  picture.raster.hasAlpha = AnyTranslucent(picture.raster);
  return picture;
}

// Checks the file header of a .bmp file and starts its DIB.
std::unique_ptr<PendingDib> StartBmpFile(std::unique_ptr<ByteSource> owned, ByteSource& file,
                                         Size cover) {
  if (file.Size() < 2 || file.Bytes(0, 2)[0] != 'B' || file.Bytes(0, 2)[1] != 'M') {
    throw EInvalidGraphic("not a bitmap file: the 'BM' signature is missing");
  }
  const auto header = file.Bytes(0, kFileHeaderSize);
  const std::uint32_t pixelOffset = ByteReader(header, "bitmap file").U32(10);
  // An offset inside the file header itself is nonsense; 0 lets the DIB decoder compute it.
  const std::uint64_t inDib = pixelOffset > kFileHeaderSize ? pixelOffset - kFileHeaderSize : 0;
  return std::make_unique<PendingDib>(std::move(owned), file, kFileHeaderSize, DibKind::Plain,
                                      inDib, cover);
}

}  // namespace

Raster DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, std::size_t pixelOffset) {
  MemoryBytes source(dib, "bitmap");
  PendingDib pending(nullptr, source, 0, kind, pixelOffset, {});
  return DecodeHere(pending).raster;
}

ShrunkPicture DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, Size cover) {
  MemoryBytes source(dib, "bitmap");
  PendingDib pending(nullptr, source, 0, kind, 0, cover);
  return DecodeHere(pending);
}

Raster DecodeBmp(std::span<const std::uint8_t> file) {
  MemoryBytes source(file, "bitmap file");
  return DecodeHere(*StartBmpFile(nullptr, source, {})).raster;
}

ShrunkPicture DecodeBmp(ByteSource& file, Size cover) {
  return DecodeHere(*StartBmpFile(nullptr, file, cover));
}

std::unique_ptr<PendingRows> StartBmp(std::unique_ptr<ByteSource> file, Size cover) {
  ByteSource& source = *file;
  return StartBmpFile(std::move(file), source, cover);
}

std::unique_ptr<PendingRows> StartDib(std::unique_ptr<ByteSource> dib, DibKind kind, Size cover) {
  ByteSource& source = *dib;
  return std::make_unique<PendingDib>(std::move(dib), source, 0, kind, 0, cover);
}

}  // namespace forms
