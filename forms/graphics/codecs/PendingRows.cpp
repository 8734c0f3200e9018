// Decoding the rows of a checked picture, at once or a few at a time.
#include "forms/graphics/codecs/PendingRows.h"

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

class DecodedRows final : public PendingRows {
 public:
  explicit DecodedRows(ShrunkPicture picture)
      : picture_(std::move(picture)),
        rows_({picture_.raster.width, picture_.raster.height}, {}, !picture_.raster.hasAlpha) {
    rows_.Output()->hasAlpha = picture_.raster.hasAlpha;
  }

  bool DecodeMore() override {
    rows_.AddRow(next_, &picture_.raster.At(0, next_));
    return ++next_ < picture_.raster.height;
  }
  RowShrinker& Rows() override { return rows_; }
  bool TopRowFirst() const override { return true; }
  Size PictureSize() override { return picture_.size; }

 private:
  ShrunkPicture picture_;
  RowShrinker rows_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<PendingRows> AlreadyDecoded(ShrunkPicture picture) {
  return std::make_unique<DecodedRows>(std::move(picture));
}

ShrunkPicture DecodeRowsLeft(PendingRows& pending) {
  while (pending.DecodeMore()) {
  }
  return pending.Rows().Finish();
}

std::unique_ptr<RowDecoder> MakeRowDecoder(std::unique_ptr<PendingRows> pending) {
  return std::make_unique<PendingRowDecoder>(std::move(pending));
}

}  // namespace forms
