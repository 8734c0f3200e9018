// Decoding the rows of a checked picture, at once or a few at a time.
#include "forms/graphics/codecs/PendingRows.h"

#include <string>

#include "forms/Exceptions.h"

namespace forms {
namespace {

class PendingRowDecoder final : public RowDecoder {
 public:
  explicit PendingRowDecoder(std::unique_ptr<PendingRows> pending) : pending_(std::move(pending)) {}

  // Decodes until the shrinker has written row `firstRow` (counted from where the rows come
  // in), so that a decoding being dropped stops within one output row.
  int DecodeRows(Raster&, int firstRow) override {
    RowShrinker& rows = pending_->Rows();
    while (rows.RowsWritten() <= firstRow) {
      if (!pending_->DecodeMore()) {
        rows.Flush();
        break;
      }
    }
    return rows.RowsWritten();
  }

  bool TopRowFirst() const override { return pending_->TopRowFirst(); }

 private:
  std::unique_ptr<PendingRows> pending_;
};

class DecodingLater final : public PendingRows {
 public:
  DecodingLater(Size picture, Size cover, bool transparent, std::function<ShrunkPicture()> decode)
      : picture_(picture),
        rows_(ShrunkSize(picture, cover), {}, !transparent),
        decode_(std::move(decode)) {
    rows_.Output()->hasAlpha = transparent;
  }

  bool DecodeMore() override {
    const Raster raster = decode_().raster;
    const Size shown = rows_.PictureSize();
    if (raster.width != shown.width || raster.height != shown.height) {
      throw EInvalidGraphic("the picture was decoded at " + std::to_string(raster.width) + "x" +
                            std::to_string(raster.height) + " instead of " +
                            std::to_string(shown.width) + "x" + std::to_string(shown.height));
    }
    for (int y = 0; y < raster.height; ++y) {
      rows_.AddRow(y, raster.pixels.data() + static_cast<std::size_t>(y) * raster.width);
    }
    return false;
  }
  RowShrinker& Rows() override { return rows_; }
  bool TopRowFirst() const override { return true; }
  Size PictureSize() override { return picture_; }

 private:
  const Size picture_;
  RowShrinker rows_;
  const std::function<ShrunkPicture()> decode_;
};

}  // namespace

std::unique_ptr<PendingRows> DecodedLater(Size picture, Size cover, bool transparent,
                                          std::function<ShrunkPicture()> decode) {
  return std::make_unique<DecodingLater>(picture, cover, transparent, std::move(decode));
}

ShrunkPicture DecodeRowsLeft(PendingRows& pending) {
  while (pending.DecodeMore()) {
  }
  // The picture's own size: a picture decoded whole may have been shrunk before its rows came.
  ShrunkPicture picture = pending.Rows().Finish();
  picture.size = pending.PictureSize();
  return picture;
}

std::unique_ptr<RowDecoder> MakeRowDecoder(std::unique_ptr<PendingRows> pending) {
  return std::make_unique<PendingRowDecoder>(std::move(pending));
}

DecodedRaster StartRowDecoding(std::unique_ptr<PendingRows> pending) {
  const Size size = pending->PictureSize();
  std::shared_ptr<Raster> raster = pending->Rows().Output();
  auto decoding =
      std::make_shared<const RasterDecoding>(raster, MakeRowDecoder(std::move(pending)));
  return {std::move(raster), std::move(decoding), size};
}

}  // namespace forms
