// The WMF reader: the optional placeable header, the META_HEADER and the record chain.
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/MetafileSize.h"
#include "forms/graphics/metafile/WmfRecords.h"

namespace forms::metafile {
namespace {

// Checks the headers at the start of the data, lists the records by type, offset and size, and
// settles the document's frame and pixel size. ParseWmf drives this and reads everything through a
// ByteReader over the document's bytes. Record offsets count from the start of those bytes,
// placeable header included, so parameters can be read again later. The list has to be complete
// before WindowFrame runs, because that searches it for the window records.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

std::int16_t I16(const ByteReader& in, std::uint64_t offset) {
  return static_cast<std::int16_t>(in.U16(offset));
}

struct Placeable {
  Frame bounds;
  double unitsPerInch = 0;
};

Placeable ReadPlaceable(const ByteReader& in) {
  in.Need(0, wmf::kPlaceableHeaderSize);
  Placeable header;
  header.bounds = {double(I16(in, 6)), double(I16(in, 8)), double(I16(in, 10)),
                   double(I16(in, 12))};
  header.unitsPerInch = in.U16(14);
  // ParseWmf divides by this value.
  if (header.unitsPerInch == 0) {
    throw EInvalidGraphic("placeable metafile gives 0 units per inch");
  }
  return header;
}

// Walks the records from `offset`, checking each one's size against the data before it is
// taken; stops at the end-of-file record or the end of the data.
void ReadRecords(MetafileDocument& document, const ByteReader& in, std::uint64_t offset) {
  while (offset < in.Size()) {
    in.Need(offset, wmf::kRecordHeaderSize);
    // Widened before doubling: 0x80000000 words would wrap to 0 in 32 bits.
    const std::uint64_t size = std::uint64_t{in.U32(offset)} * 2;
    const std::uint16_t function = in.U16(offset + 4);
    // The size includes the header itself. A size of 0 would keep the loop at the same offset for
    // ever, and Params relies on the header being there.
    if (size < wmf::kRecordHeaderSize) {
      throw EInvalidGraphic("metafile record at offset " + std::to_string(offset) +
                            " has a size of " + std::to_string(size) + " bytes");
    }
    in.Need(offset, size);
    if (function == wmf::kEof) return;
    if (document.records.size() >= kMaxRecords) {
      throw EInvalidGraphic("metafile has more than " + std::to_string(kMaxRecords) + " records");
    }
    document.records.push_back(
        {function, static_cast<std::size_t>(offset), static_cast<std::size_t>(size)});
    offset += size;
  }
}

// A WMF without a placeable header names its size only through the window it sets up.
Frame WindowFrame(const MetafileDocument& document) {
  const ByteReader in(document.bytes, "metafile");
  double orgX = 0, orgY = 0;
  for (const Record& record : document.records) {
    // Two parameter words after the 6-byte header make 10 bytes; shorter records cannot hold a
    // point.
    if (record.size < 10) continue;
    const double y = I16(in, record.offset + 6);
    const double x = I16(in, record.offset + 8);
    if (record.type == wmf::kSetWindowOrg) {
      orgX = x;
      orgY = y;
    } else if (record.type == wmf::kSetWindowExt) {
      // The first extent decides, with the last origin before it: origin (10, 20) and extent (300,
      // 200) give 10, 20, 310, 220. Negative extents give a reversed frame, hence the absolute
      // values in ParseWmf.
      return {orgX, orgY, orgX + x, orgY + y};
    }
  }
  throw EInvalidGraphic("metafile has neither a placeable header nor a window extent");
}

}  // namespace

void ParseWmf(MetafileDocument& document) {
  const ByteReader in(document.bytes, "metafile");
  const bool placeable = in.U32(0) == kPlaceableKey;
  Placeable header;
  std::uint64_t offset = 0;
  if (placeable) {
    header = ReadPlaceable(in);
    offset = wmf::kPlaceableHeaderSize;
  }
  in.Need(offset, wmf::kHeaderSize);
  const std::uint16_t type = in.U16(offset);
  const std::uint16_t headerWords = in.U16(offset + 2);
  // The header gives its own length in words: 9 words are the 18 bytes of kHeaderSize.
  if ((type != 1 && type != 2) || headerWords != 9) {
    throw EInvalidGraphic("metafile has a malformed META_HEADER");
  }
  document.objectCount = in.U16(offset + 10);
  ReadRecords(document, in, offset + wmf::kHeaderSize);

  if (placeable) {
    document.frame = header.bounds;
    // Converts to pixels at 96 per inch: 2880 units at 1440 per inch are 2 inches, or 192 pixels.
    const double scale = 96.0 / header.unitsPerInch;
    document.pixelSize = PixelSizeOf(std::abs(header.bounds.Width()) * scale,
                                     std::abs(header.bounds.Height()) * scale);
  } else {
    // Without units, one logical unit counts as one pixel.
    document.frame = WindowFrame(document);
    document.pixelSize =
        PixelSizeOf(std::abs(document.frame.Width()), std::abs(document.frame.Height()));
  }
}

}  // namespace forms::metafile
