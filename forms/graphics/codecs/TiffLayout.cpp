// TIFF first-directory walk: header, entries, sizes and where the pixel data lies.
#include "forms/graphics/codecs/TiffLayout.h"

#include <algorithm>
#include <optional>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteSource.h"

namespace forms {
namespace {

// Walks the header and first directory of a classic TIFF file and throws when they do not hold
// together. CheckTiffLayout settles the byte order and hands it to a TiffReader,
// ReadFirstDirectory gathers the known tags into Fields, CheckFields refuses bad values, and
// TopRowSamples computes from what remains. The order matters: TopRowSamples dereferences
// optionals and divides by a tile width that CheckFields has to have checked first.
enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
};
enum FieldType : std::uint16_t { kShort = 3, kLong = 4 };

constexpr std::uint32_t kMaxSamples = 16;
constexpr std::uint32_t kMaxBitsPerSample = 32;

[[noreturn]] void Refuse(const std::string& why) { throw EInvalidGraphic("TIFF: " + why); }

// Reads the file in its own byte order.
class TiffReader {
 public:
  TiffReader(ByteSource& file, bool bigEndian) : file_(file), bigEndian_(bigEndian) {}
  std::uint64_t Size() const { return file_.Size(); }
  std::uint16_t U16(std::uint64_t at) const {
    const auto b = file_.Bytes(at, 2);
    return bigEndian_ ? static_cast<std::uint16_t>((b[0] << 8) | b[1])
                      : static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  // The two halves swap places with the byte order as well as the bytes within them: 00 00 00 08
  // in a big-endian file gives first = 0 and second = 8, and 08 00 00 00 in a little-endian one
  // gives first = 8 and second = 0; both make 8.
  std::uint32_t U32(std::uint64_t at) const {
    const std::uint32_t first = U16(at), second = U16(at + 2);
    return bigEndian_ ? (first << 16) | second : first | (second << 16);
  }

 private:
  ByteSource& file_;
  bool bigEndian_;
};

// One directory entry: the values of a SHORT or LONG field, read on demand.
struct Entry {
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t valuesAt = 0;  // inline in the entry when they fit in four bytes

  // The index must be below count, since ReadEntry checked only that many values against the file
  // size.
  std::uint32_t Value(const TiffReader& reader, std::uint32_t index) const {
    return type == kShort ? reader.U16(valuesAt + 2u * index) : reader.U32(valuesAt + 4u * index);
  }
};

// Takes the position of a 12-byte entry: tag, type at +2, count at +4, values or their offset at
// +8. An entry of another type, or with no values, yields nullopt, so its field counts as absent.
std::optional<Entry> ReadEntry(const TiffReader& reader, std::uint64_t at) {
  Entry entry;
  entry.type = reader.U16(at + 2);
  entry.count = reader.U32(at + 4);
  if ((entry.type != kShort && entry.type != kLong) || entry.count == 0) return std::nullopt;
  // Widened to 64 bits because a LONG count near 2^32 times 4 would wrap and pass the check below.
  const std::uint64_t bytes = std::uint64_t{entry.count} * (entry.type == kShort ? 2 : 4);
  // Two SHORTs take 4 bytes and sit in the entry itself; three take 6, so the entry holds their
  // offset instead.
  entry.valuesAt = bytes <= 4 ? at + 8 : reader.U32(at + 8);
  // Subtracting from the size, after testing valuesAt against it, keeps the comparison free of
  // overflow and underflow.
  if (entry.valuesAt > reader.Size() || bytes > reader.Size() - entry.valuesAt) {
    Refuse("a directory entry's values lie beyond the end of the file");
  }
  return entry;
}

// The fields the checks need: first values, or whole entries where every value counts.
struct Fields {
  std::optional<std::uint32_t> width, length, samples, tileWidth, tileLength, orientation;
  std::optional<std::uint32_t> rowsPerStrip;
  std::optional<Entry> bitsPerSample, dataOffsets;
};

Fields ReadFirstDirectory(const TiffReader& reader, std::uint32_t directory) {
  if (std::uint64_t{directory} + 2 > reader.Size()) {
    Refuse("the image directory lies beyond the end of the file");
  }
  const std::uint16_t count = reader.U16(directory);
  // Two bytes of entry count, then 12 per entry: a directory at 8 with 10 entries ends at 130.
  const std::uint64_t end = std::uint64_t{directory} + 2 + 12u * count;
  if (count == 0 || end > reader.Size()) Refuse("the image directory lies beyond the end");
  Fields fields;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t{directory} + 2 + 12u * i;
    const std::uint16_t tag = reader.U16(at);
    // Entries are read before the tag is looked at, so out-of-range values refuse the file even
    // under a tag the switch ignores.
    const std::optional<Entry> entry = ReadEntry(reader, at);
    if (!entry) continue;
    const std::uint32_t first = entry->Value(reader, 0);
    switch (tag) {
      case kImageWidth:
        fields.width = first;
        break;
      case kImageLength:
        fields.length = first;
        break;
      case kSamplesPerPixel:
        fields.samples = first;
        break;
      case kOrientation:
        fields.orientation = first;
        break;
      case kRowsPerStrip:
        fields.rowsPerStrip = first;
        break;
      case kTileWidth:
        fields.tileWidth = first;
        break;
      case kTileLength:
        fields.tileLength = first;
        break;
      case kBitsPerSample:
        fields.bitsPerSample = entry;
        break;
      case kStripOffsets:
      // Strips and tiles share one field, as the check on their offsets is the same; if a file has
      // both, the later entry wins.
      case kTileOffsets:
        fields.dataOffsets = entry;
        break;
      default:
        break;
    }
  }
  return fields;
}

void CheckFields(const TiffReader& reader, const Fields& fields) {
  if (!fields.width || !fields.length || *fields.width == 0 || *fields.length == 0) {
    Refuse("the image has no size");
  }
  CheckRasterSize(*fields.width, *fields.length);
  // Either tag alone marks the image as tiled; the missing one then counts as 0 and is refused.
  // Past this point a tiled image has both sizes, neither zero.
  if (fields.tileWidth || fields.tileLength) {
    const std::uint64_t w = fields.tileWidth.value_or(0), h = fields.tileLength.value_or(0);
    if (w == 0 || h == 0 || w * h > static_cast<std::uint64_t>(kMaxPicturePixels)) {
      Refuse("invalid tile size");
    }
  }
  if (fields.samples && (*fields.samples == 0 || *fields.samples > kMaxSamples)) {
    Refuse("unsupported number of samples per pixel");
  }
  if (const auto& bits = fields.bitsPerSample) {
    // The loop stops at kMaxSamples however large the count claims to be.
    for (std::uint32_t i = 0; i < bits->count && i < kMaxSamples; ++i) {
      const std::uint32_t value = bits->Value(reader, i);
      if (value == 0 || value > kMaxBitsPerSample) Refuse("unsupported bits per sample");
    }
  }
  if (!fields.dataOffsets) Refuse("the image has no data");
  for (std::uint32_t i = 0; i < fields.dataOffsets->count; ++i) {
    // Only the start of each strip or tile is checked here, not its length.
    if (fields.dataOffsets->Value(reader, i) >= reader.Size()) {
      Refuse("image data lies beyond the end of the file");
    }
  }
}

// The samples a decoder decodes to give the stored top row: the first strip, or the first row of
// tiles, of every plane (interleaved or not, the same count).
std::uint64_t TopRowSamples(const Fields& fields) {
  const std::uint64_t width = *fields.width, length = *fields.length;
  const bool tiled = fields.tileWidth || fields.tileLength;
  // Without a rows-per-strip tag the whole image is one strip, so the huge default is cut down to
  // the image length.
  const std::uint64_t rows =
      tiled ? *fields.tileLength
            : std::min<std::uint64_t>(fields.rowsPerStrip.value_or(0xFFFFFFFFu), length);
  // Tiles are decoded whole, so the width is rounded up to full tiles: 1000 pixels in tiles 256
  // wide take 4 tiles, or 1024 pixels. With tiles 256 high and 3 samples the result is 1024 * 256
  // * 3 = 786432.
  const std::uint64_t across =
      tiled ? (width + *fields.tileWidth - 1) / *fields.tileWidth * *fields.tileWidth : width;
  const std::uint64_t samples = fields.samples.value_or(1);
  // A rows-per-strip value of 0 is not refused earlier, so at least one row is counted.
  return across * std::max<std::uint64_t>(rows, 1) * samples;
}

}  // namespace

TiffLayout CheckTiffLayout(std::span<const std::uint8_t> file) {
  MemoryBytes bytes(file, "TIFF: the file");
  return CheckTiffLayout(bytes);
}

TiffLayout CheckTiffLayout(ByteSource& file) {
  // The header takes 8 bytes: byte order, version and the directory's offset. The fixed reads
  // below rely on this.
  if (file.Size() < 8) Refuse("not a TIFF file");
  const auto order = file.Bytes(0, 2);
  const bool little = order[0] == 'I' && order[1] == 'I';
  const bool big = order[0] == 'M' && order[1] == 'M';
  if (!little && !big) Refuse("not a TIFF file");
  const TiffReader reader(file, big);
  const std::uint16_t version = reader.U16(2);
  if (version == 43) return {};  // BigTIFF: 64-bit offsets, left to the decoder
  if (version != 42) Refuse("not a TIFF file");
  const Fields fields = ReadFirstDirectory(reader, reader.U32(4));
  CheckFields(reader, fields);
  TiffLayout layout;
  // An orientation out of range does not refuse the file; the default in TiffLayout stands.
  if (fields.orientation && *fields.orientation >= 1 && *fields.orientation <= 8) {
    layout.orientation = static_cast<int>(*fields.orientation);
  }
  layout.topRowSamples = TopRowSamples(fields);
  return layout;
}

}  // namespace forms
