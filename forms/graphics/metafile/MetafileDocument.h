// A parsed metafile: its kind, size and the list of records, each checked against the data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "forms/Types.h"
#include "forms/graphics/Raster.h"

namespace forms::metafile {

class EmbeddedBitmap;

enum class MetafileKind { Wmf, Emf };

// One record: its type (the WMF function number or the EMF record type) and where its bytes
// lie. `bytes` covers the whole record, header included, and lies inside the file.
struct Record {
  std::uint32_t type = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// A rectangle in the picture's own units, edges in double precision.
struct Frame {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

struct MetafileDocument {
  MetafileKind kind = MetafileKind::Wmf;
  std::vector<std::uint8_t> bytes;
  std::vector<Record> records;  // up to, not including, the end-of-file record
  // WMF: the picture's logical rectangle (the placeable bounds or the window the records
  // set). EMF: the frame in reference-device pixels. Playback maps it onto the destination.
  Frame frame;
  Size pixelSize;                 // the picture's size at 96 dots per inch
  std::uint32_t objectCount = 0;  // entries of the object table the file asks for
  // EMF reference device: pixels per millimetre, for the metric mapping modes.
  double devicePixelsPerMmX = 96 / 25.4;
  double devicePixelsPerMmY = 96 / 25.4;

  std::span<const std::uint8_t> RecordBytes(const Record& record) const {
    return std::span<const std::uint8_t>(bytes).subspan(record.offset, record.size);
  }

  // The bitmaps of the records, by record index (null for a malformed one): filled by the
  // checking playback at load time and only read by every later drawing, on any thread (a
  // loaded picture never changes).
  mutable std::unordered_map<std::size_t, std::shared_ptr<const EmbeddedBitmap>> bitmaps;
};

// Parses a WMF (with or without the placeable header) or an EMF. Throws EInvalidGraphic for
// data that is not a metafile, a record that does not fit the data, or one past the limits.
std::shared_ptr<MetafileDocument> ParseMetafile(std::span<const std::uint8_t> data);

// The parsers behind ParseMetafile, each given data whose signature it has recognised.
void ParseWmf(MetafileDocument& document);
void ParseEmf(MetafileDocument& document);

}  // namespace forms::metafile
