// Icon files: reading the directory, choosing the best entry and decoding it.
#include "forms/graphics/codecs/IcoDecoder.h"

#include <algorithm>
#include <array>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/codecs/PngDecoder.h"

namespace forms {
namespace {

constexpr std::uint64_t kDirectorySize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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

// Writers often leave the directory's bit count at 0 (always, for PNG entries); the
// entry's own header then says how deep it is. 0 when even that cannot be read.
int PeekDepth(std::span<const std::uint8_t> data) {
  const ByteReader in(data, "icon image");
  if (IsPng(data)) {
    if (!in.Has(24, 2)) return 0;
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned colourType = in.U8(25);
    const int channels = colourType < 7 ? kChannels[colourType] : 0;
    return colourType == 3 ? in.U8(24) : in.U8(24) * channels;
  }
  if (!in.Has(0, 16)) return 0;
  return in.U32(0) == 12 ? in.U16(10) : in.U16(14);
}

IconEntry ReadEntry(const ByteReader& in, std::span<const std::uint8_t> file, int index) {
  const std::uint64_t at = kDirectorySize + kEntrySize * index;
  IconEntry entry;
  const int width = in.U8(at) == 0 ? 256 : in.U8(at);
  const int height = in.U8(at + 1) == 0 ? 256 : in.U8(at + 1);
  entry.area = std::int64_t{width} * height;
  entry.size = in.U32(at + 8);
  entry.offset = in.U32(at + 12);
  if (entry.size == 0 || !in.Has(entry.offset, entry.size)) {
    throw EInvalidGraphic("icon entry " + std::to_string(index) + " (" +
                          std::to_string(entry.size) + " bytes at offset " +
                          std::to_string(entry.offset) + ") lies outside the file");
  }
  entry.depth = in.U16(at + 6);
  if (entry.depth == 0) entry.depth = PeekDepth(file.subspan(entry.offset, entry.size));
  return entry;
}

bool Better(const IconEntry& a, const IconEntry& b) {
  return a.area != b.area ? a.area > b.area : a.depth > b.depth;
}

}  // namespace

Raster DecodeIco(std::span<const std::uint8_t> file) { return DecodeIco(file, {}).raster; }

ShrunkPicture DecodeIco(std::span<const std::uint8_t> file, Size cover) {
  const ByteReader in(file, "icon file");
  if (in.Size() < kDirectorySize || in.U16(0) != 0 || in.U16(2) != kTypeIcon) {
    throw EInvalidGraphic("not an icon file: the directory header is missing");
  }
  const int count = in.U16(4);
  if (count == 0) throw EInvalidGraphic("icon file holds no images");
  in.Need(kDirectorySize, kEntrySize * count);
  IconEntry best = ReadEntry(in, file, 0);
  for (int i = 1; i < count; ++i) {
    const IconEntry entry = ReadEntry(in, file, i);
    if (Better(entry, best)) best = entry;
  }
  const auto data = file.subspan(best.offset, best.size);
  return IsPng(data) ? DecodePng(data, cover) : DecodeDib(data, DibKind::IconMask, cover);
}

}  // namespace forms
