// The EMF reader: EMR_HEADER, the frame and reference device, and the record chain.
#include <cmath>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/MetafileDocument.h"
#include "forms/graphics/metafile/MetafileLimits.h"
#include "forms/graphics/metafile/MetafileSize.h"

namespace forms::metafile {
namespace {

Frame ReadRect(const ByteReader& in, std::uint64_t offset) {
  return {double(in.I32(offset)), double(in.I32(offset + 4)), double(in.I32(offset + 8)),
          double(in.I32(offset + 12))};
}

// Walks the chain from the first byte after the header, each record's size leading to the next. It
// stops at the end-of-file record or where the data ends, so a file without that record is
// accepted.
void ReadRecords(MetafileDocument& document, const ByteReader& in, std::uint64_t offset) {
  while (offset < in.Size()) {
    in.Need(offset, emf::kRecordHeaderSize);
    const std::uint32_t type = in.U32(offset);
    const std::uint64_t size = in.U32(offset + 4);
    // The minimum size also guarantees progress: a size of 0 would keep the loop on the same
    // record for ever.
    if (size < emf::kRecordHeaderSize || size % 4 != 0) {
      throw EInvalidGraphic("metafile record at offset " + std::to_string(offset) +
                            " has a size of " + std::to_string(size) + " bytes");
    }
    in.Need(offset, size);
    if (type == emf::kEof) return;
    // Tested before the push, so the list never grows past the limit.
    if (document.records.size() >= kMaxRecords) {
      throw EInvalidGraphic("metafile has more than " + std::to_string(kMaxRecords) + " records");
    }
    document.records.push_back(
        {type, static_cast<std::size_t>(offset), static_cast<std::size_t>(size)});
    offset += size;
  }
}

}  // namespace

void ParseEmf(MetafileDocument& document) {
  const ByteReader in(document.bytes, "metafile");
  const std::uint64_t headerSize = in.U32(4);
  if (headerSize < emf::kMinHeaderSize || headerSize % 4 != 0) {
    throw EInvalidGraphic("metafile has an EMF header of " + std::to_string(headerSize) + " bytes");
  }
  // The size check above and this one come before the reads at fixed offsets below.
  in.Need(0, headerSize);
  const Frame bounds = ReadRect(in, 8);
  const Frame frame = ReadRect(in, 24);  // hundredths of a millimetre
  document.objectCount = in.U16(56);
  const double deviceX = in.I32(72), deviceY = in.I32(76);
  const double mmX = in.I32(80), mmY = in.I32(84);
  // The ratio is taken only when all four values are positive, which avoids dividing by zero.
  // Otherwise the document keeps its default of 96 dots per inch.
  if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0) {
    document.devicePixelsPerMmX = deviceX / mmX;
    document.devicePixelsPerMmY = deviceY / mmY;
  }
  ReadRecords(document, in, headerSize);

  // The frame says where the picture lies; files whose frame is empty still have bounds.
  if (frame.Width() > 0 && frame.Height() > 0) {
    // Dividing by 100 gives millimetres. With a device of 4 pixels per millimetre, an edge at 2540
    // lies at 25.4 * 4 = 101.6.
    document.frame = {frame.left / 100 * document.devicePixelsPerMmX,
                      frame.top / 100 * document.devicePixelsPerMmY,
                      frame.right / 100 * document.devicePixelsPerMmX,
                      frame.bottom / 100 * document.devicePixelsPerMmY};
    // The picture's size uses 96 dots per inch instead of the reference device: 2540 hundredths of
    // a millimetre are one inch, or 96 pixels.
    document.pixelSize = PixelSizeOf(frame.Width() * 96 / 2540, frame.Height() * 96 / 2540);
  } else {
    // The bounds include their last pixel, so 0 to 99 is 100 pixels wide, hence the added 1.
    document.frame = {bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1};
    document.pixelSize = PixelSizeOf(document.frame.Width(), document.frame.Height());
  }
}

}  // namespace forms::metafile
