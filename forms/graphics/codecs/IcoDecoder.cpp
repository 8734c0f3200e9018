// Icon files: reading the directory, choosing the best entry and decoding it.
#include "forms/graphics/codecs/IcoDecoder.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/codecs/PngDecoder.h"

namespace forms {
namespace {

// Picks one image out of an icon file and passes it to the PNG or the bitmap decoder. ChooseEntry
// validates the directory, has ReadEntry check each entry against the file's bounds, and keeps the
// one with the largest area, then the greatest depth. Both ways in share that choice: DecodeIco
// cuts the image out of bytes in memory, while StartIco takes ownership of a source and wraps the
// chosen part in a ByteRange.
constexpr std::uint64_t kDirectorySize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The area comes from the directory alone, not from the image's own header; offset and size are
// known to lie inside the file once ReadEntry returns.
struct IconEntry {
  std::int64_t area = 0;
  int depth = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

bool IsPng(std::span<const std::uint8_t> data) {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

// The depth an entry's own header gives (`data`: its first bytes); 0 when even that cannot be
// read.
int PeekDepth(std::span<const std::uint8_t> data) {
  const ByteReader in(data, "icon image");
  if (IsPng(data)) {
    if (!in.Has(24, 2)) return 0;
    // Samples per pixel, indexed by PNG colour type. Types 1 and 5 do not exist and yield depth 0,
    // which loses to any known depth at equal area.
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned colourType = in.U8(25);
    const int channels = colourType < 7 ? kChannels[colourType] : 0;
    // 8-bit RGBA counts as 8 * 4 = 32, while a palette image counts only its index bits.
    return colourType == 3 ? in.U8(24) : in.U8(24) * channels;
  }
  // Sixteen bytes cover both places of the bit count: offset 10 in the 12-byte core header, 14 in
  // the others.
  if (!in.Has(0, 16)) return 0;
  return in.U32(0) == 12 ? in.U16(10) : in.U16(14);
}

// Writers often leave the directory's bit count at 0 (always, for PNG entries); the
// entry's own header then says how deep it is.
constexpr std::uint64_t kDepthPeekBytes = 32;

IconEntry ReadEntry(const ByteReader& in, ByteSource& file, int index) {
  const std::uint64_t at = kDirectorySize + kEntrySize * index;
  IconEntry entry;
  // A dimension byte cannot hold 256, so the format stores it as 0.
  const int width = in.U8(at) == 0 ? 256 : in.U8(at);
  const int height = in.U8(at + 1) == 0 ? 256 : in.U8(at + 1);
  entry.area = std::int64_t{width} * height;
  entry.size = in.U32(at + 8);
  entry.offset = in.U32(at + 12);
  // One empty or out-of-bounds entry rejects the whole file, even if another entry would have been
  // chosen.
  if (entry.size == 0 || !file.Has(entry.offset, entry.size)) {
    throw EInvalidGraphic("icon entry " + std::to_string(index) + " (" +
                          std::to_string(entry.size) + " bytes at offset " +
                          std::to_string(entry.offset) + ") lies outside the file");
  }
  entry.depth = in.U16(at + 6);
  if (entry.depth == 0) {
    entry.depth = PeekDepth(file.Bytes(entry.offset, std::min(entry.size, kDepthPeekBytes)));
  }
  return entry;
}

bool Better(const IconEntry& a, const IconEntry& b) {
  // Area decides first: 48x48 at 8 bits (2304) beats 32x32 at 32 bits (1024). Full ties return
  // false, so the earlier entry stays.
  return a.area != b.area ? a.area > b.area : a.depth > b.depth;
}

// Reads and checks the directory and chooses the entry to show.
IconEntry ChooseEntry(ByteSource& file) {
  // BytesUpTo lets a file shorter than six bytes reach the "not an icon" error below instead of a
  // truncation error.
  const auto header = file.BytesUpTo(0, kDirectorySize);
  const ByteReader head(header, "icon file");
  if (head.Size() < kDirectorySize || head.U16(0) != 0 || head.U16(2) != kTypeIcon) {
    throw EInvalidGraphic("not an icon file: the directory header is missing");
  }
  const int count = head.U16(4);
  if (count == 0) throw EInvalidGraphic("icon file holds no images");
  // A copy: reading the entries' headers moves the source's window.
  const auto bytes = file.BytesUpTo(0, kDirectorySize + kEntrySize * count);
  // The 16-bit count bounds this copy to 6 + 16 * 65535 = 1,048,566 bytes.
  const std::vector<std::uint8_t> directory(bytes.begin(), bytes.end());
  const ByteReader in(directory, "icon file");
  // The directory may have come back short; this reports it before entries are read.
  in.Need(kDirectorySize, kEntrySize * count);
  IconEntry best = ReadEntry(in, file, 0);
  for (int i = 1; i < count; ++i) {
    const IconEntry entry = ReadEntry(in, file, i);
    if (Better(entry, best)) best = entry;
  }
  return best;
}

}  // namespace

Raster DecodeIco(std::span<const std::uint8_t> file) { return DecodeIco(file, {}).raster; }

ShrunkPicture DecodeIco(std::span<const std::uint8_t> file, Size cover) {
  MemoryBytes source(file, "icon file");
  const IconEntry chosen = ChooseEntry(source);
  const auto data = file.subspan(chosen.offset, chosen.size);
  return IsPng(data) ? DecodePng(data, cover) : DecodeDib(data, DibKind::IconMask, cover);
}

std::unique_ptr<PendingRows> StartIco(std::unique_ptr<ByteSource> file, Size cover) {
  const IconEntry chosen = ChooseEntry(*file);
  // Must precede the move below, which gives the file away.
  const bool png = IsPng(file->Bytes(chosen.offset, std::min(chosen.size, kDepthPeekBytes)));
  auto entry = std::make_unique<ByteRange>(std::move(file), chosen.offset, chosen.size,
                                           png ? "PNG data" : "icon image");
  if (png) return StartPng(std::move(entry), cover);
  return StartDib(std::move(entry), DibKind::IconMask, cover);
}

}  // namespace forms
