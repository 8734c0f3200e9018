// A picture whose header has been read and checked, its rows still to be decoded: what can
// refuse the file has refused it, and the rows can follow later, on another thread.
#pragma once

#include <functional>
#include <memory>

#include "forms/graphics/RasterDecoding.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

class PendingRows {
 public:
  PendingRows() = default;
  virtual ~PendingRows() = default;
  // Decoders keep references into their own members: they stay where they were made.
  PendingRows(const PendingRows&) = delete;
  PendingRows& operator=(const PendingRows&) = delete;

  // Decodes the next rows in the order the file stores them (a row, a strip, up to the end of
  // a row of an RLE stream) and hands them to Rows(); false once every row is in. Throws when
  // the data cannot be decoded any further.
  virtual bool DecodeMore() = 0;
  // Where the rows go. Its raster's size and transparency are set before the first row.
  virtual RowShrinker& Rows() = 0;
  // Whether the rows come top row first (else bottom row first).
  virtual bool TopRowFirst() const = 0;
  // The picture's own size, whatever size it is decoded at.
  virtual Size PictureSize() { return Rows().PictureSize(); }
};

// A picture a decoder can only decode whole, of `picture` pixels, shown at most at `cover`,
// its header already checked: `decode` (which gives the picture at ShrunkSize(picture, cover))
// runs in the first DecodeMore, which then hands every row over.
std::unique_ptr<PendingRows> DecodedLater(Size picture, Size cover, bool transparent,
                                          std::function<ShrunkPicture()> decode);

// Decodes every row left, here and now, and hands the picture over.
ShrunkPicture DecodeRowsLeft(PendingRows& pending);

// Starts decoding the rows left on a helper thread (RasterDecoding) into pending->Rows().Output();
// the size handed over is the picture's own.
DecodedRaster StartRowDecoding(std::unique_ptr<PendingRows> pending);

// The rows left, decoded a few at a time by RasterDecoding into pending->Rows().Output(): a
// row is final once the shrinker has written it.
std::unique_ptr<RowDecoder> MakeRowDecoder(std::unique_ptr<PendingRows> pending);

}  // namespace forms
