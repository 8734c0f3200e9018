// Shrinking a picture to the size it is shown at while its rows are decoded, so that a large
// picture never needs a raster of its own size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms {

// A picture as a decoder that shrinks hands it over: its raster, and the size the picture has
// in its file.
struct ShrunkPicture {
  Raster raster;
  Size size;
};

// The size a picture of `picture` pixels is decoded at when it is shown at most at `cover`:
// per axis never larger than the cover and never smaller than it where the picture is larger,
// so drawing it repeats pixels where it enlarges and averages nowhere else. An empty cover
// keeps the picture's size.
Size ShrunkSize(Size picture, Size cover);

// Takes a picture's rows one by one, top-down or bottom-up, and averages them into a raster
// of ShrunkSize: every pixel of the raster is the mean of the area of the picture it covers
// (picture pixels cut by its edges count with the part inside), the colours weighted by their
// alpha so that transparent pixels lend no colour. At the picture's own size the rows are
// copied as they are. Two output rows are gathered at a time.
class RowShrinker {
 public:
  // Throws as MakeRaster does for the picture's size (the pixel limit applies to the picture,
  // whatever size it is shown at). `opaque`: every pixel handed over has alpha 0xFF.
  RowShrinker(Size picture, Size cover, bool opaque);
  // Writes into `target` instead of a raster of its own: for a picture drawn while its rows
  // come in. `target` has the ShrunkSize of the picture at some cover, its pixels allocated,
  // and outlives the shrinker; Flush ends the picture instead of Finish. Only the target is
  // held, so the picture may be of any size up to 65535 pixels a side (the sums stay within
  // their 32 and 64 bits).
  RowShrinker(Size picture, bool opaque, Raster& target);

  // Row `y` of the picture (counted from the top), `picture.width` pixels. Rows come in order,
  // upwards or downwards; each output row is written once the last of its rows is in.
  void AddRow(int y, const std::uint32_t* pixels);
  // The same in pieces from the left (`count` pixels from column `x` on), for a row wider than
  // a decoder should hold: the row is added with its last piece. Only where TakesPieces.
  void AddRowPiece(int y, int x, const std::uint32_t* pixels, int count);
  // Whether rows may come in pieces: the picture is shrunk across, each row averaged into
  // sums as wide as the output.
  bool TakesPieces() const { return !copies_ && columns_.empty(); }
  // Writes the output rows still being gathered; output rows no picture row reached stay
  // opaque black.
  void Flush();
  // Flush, then hands the raster over.
  ShrunkPicture Finish();

  // The raster being written, for a reader that takes its rows as they become final; null
  // for a shrinker writing into a target.
  const std::shared_ptr<Raster>& Output() const { return own_; }
  // How many output rows are written, counted from where the rows came in (the top, or the
  // bottom for rows that come upwards): a written row does not change any more.
  int RowsWritten() const { return written_; }
  Size PictureSize() const { return picture_; }

 private:
  // Sums of channel values times the area they cover; the colours also weighted by alpha
  // unless the picture is opaque.
  struct Sum {
    std::uint64_t alpha, red, green, blue;
    std::uint64_t plainRed, plainGreen, plainBlue;
  };
  // One output row being gathered: for an opaque picture the picture's columns summed down
  // first (each byte of its pixels, weighted by the area of its row inside the output row),
  // else every output pixel's sums.
  struct Gathered {
    int row = -1;
    std::vector<Sum> sums;
    std::vector<std::uint32_t> columnBytes;
  };
  // Which picture columns make up an output column: the first and the last one (which it may
  // share with its neighbours) with the area of each that falls in it, and every one between
  // wholly.
  struct Column {
    int first, last;
    std::uint64_t firstWeight, lastWeight;
  };
  void PrepareSums();
  void PrepareColumns();
  void AddPixel(Sum& sum, std::uint32_t pixel, std::uint64_t weight) const;
  void SumPiece(int from, const std::uint32_t* pixels, int count);
  // Adds row y, summed across already (or, summing columns down, its `pixels`), to the output
  // rows it reaches into.
  void Gather(int y, const std::uint32_t* pixels);
  void AddTo(Gathered& gathered, std::uint64_t weight);
  static void AddColumns(Gathered& gathered, const std::uint32_t* pixels, std::uint64_t weight);
  Gathered& Row(int row);
  void Write(Gathered& gathered);
  void WriteColumns(Gathered& gathered);

  Size picture_;
  bool opaque_;
  std::shared_ptr<Raster> own_;  // the raster written, unless the shrinker writes into a target
  Raster* out_;
  int written_ = 0;
  bool copies_ = false;          // the picture is shown at its own size
  std::vector<Sum> rowSums_;     // the row being added, averaged across
  std::vector<Column> columns_;  // each output column's picture columns, when summed down first
  Gathered gathered_[2];
};

}  // namespace forms
