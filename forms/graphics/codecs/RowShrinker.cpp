// Area-averaging reduction of rows as they are decoded.
#include "forms/graphics/codecs/RowShrinker.h"

#include <algorithm>
#include <cstring>

namespace forms {

Size ShrunkSize(Size picture, Size cover) {
  if (cover.width <= 0 || cover.height <= 0) return picture;
  return {std::min(picture.width, cover.width), std::min(picture.height, cover.height)};
}

// Positions are measured in units of 1/out of a picture pixel and 1/picture of an output
// pixel, so that both are whole numbers: picture pixel p spans [p * out, (p + 1) * out),
// output pixel o spans [o * picture, (o + 1) * picture), and every output pixel covers an
// area of picture x picture units in each direction.
namespace {

std::uint64_t Overlap(std::int64_t from, std::int64_t pictureSide, std::int64_t outSide,
                      std::int64_t o) {
  const std::int64_t start = std::max(from * outSide, o * pictureSide);
  const std::int64_t end = std::min((from + 1) * outSide, (o + 1) * pictureSide);
  return end > start ? static_cast<std::uint64_t>(end - start) : 0;
}

Raster MakeShrunkRaster(Size picture, Size cover) {
  CheckRasterSize(picture.width, picture.height);
  const Size size = ShrunkSize(picture, cover);
  return MakeRaster(size.width, size.height);
}

}  // namespace

RowShrinker::RowShrinker(Size picture, Size cover, bool opaque)
    : picture_(picture),
      opaque_(opaque),
      own_(std::make_shared<Raster>(MakeShrunkRaster(picture, cover))),
      out_(own_.get()) {
  PrepareSums();
}

RowShrinker::RowShrinker(Size picture, bool opaque, Raster& target)
    : picture_(picture), opaque_(opaque), out_(&target) {
  CheckRasterSize(picture.width, picture.height);
  PrepareSums();
}

void RowShrinker::PrepareSums() {
  if (Size{out_->width, out_->height} == picture_) return;  // the rows are copied as they are
  rowSums_.resize(static_cast<std::size_t>(out_->width));
  for (Gathered& gathered : gathered_) gathered.sums.resize(rowSums_.size());
  if (!opaque_ || out_->width == picture_.width) return;
  // Output column o spans [o * w, (o + 1) * w), picture pixel x spans [x * out, (x + 1) * out).
  const std::int64_t w = picture_.width, out = out_->width;
  columns_.resize(rowSums_.size());
  for (std::int64_t o = 0; o < out; ++o) {
    const std::int64_t first = o * w / out, last = ((o + 1) * w - 1) / out;
    columns_[static_cast<std::size_t>(o)] = {static_cast<int>(first), static_cast<int>(last),
                                             Overlap(first, w, out, o), Overlap(last, w, out, o)};
  }
}

void RowShrinker::AddRow(int y, const std::uint32_t* pixels) {
  if (rowSums_.empty()) {
    std::memcpy(&out_->At(0, y), pixels, static_cast<std::size_t>(out_->width) * 4);
    ++written_;
    return;
  }
  SumRow(pixels);
  // The output rows row y reaches into: one, or two where it straddles their edge.
  const std::int64_t h = picture_.height, out = out_->height;
  const int first = static_cast<int>(std::int64_t{y} * out / h);
  const int last = static_cast<int>((std::int64_t{y + 1} * out - 1) / h);
  // Rows gathered that row y does not reach are complete: the rows come in order.
  for (Gathered& gathered : gathered_) {
    if (gathered.row >= 0 && gathered.row != first && gathered.row != last) Write(gathered);
  }
  for (int row = first; row <= last; ++row) AddTo(Row(row), Overlap(y, h, out, row));
}

void RowShrinker::AddPixel(Sum& sum, std::uint32_t pixel, std::uint64_t weight) const {
  const std::uint64_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
  sum.plainRed += red * weight;
  sum.plainGreen += green * weight;
  sum.plainBlue += blue * weight;
  if (!opaque_) {
    const std::uint64_t alpha = (pixel >> 24) * weight;
    sum.alpha += alpha;
    sum.red += red * alpha;
    sum.green += green * alpha;
    sum.blue += blue * alpha;
  }
}

void RowShrinker::SumRow(const std::uint32_t* pixels) {
  if (!columns_.empty()) {
    SumOpaqueRow(pixels);
    return;
  }
  std::fill(rowSums_.begin(), rowSums_.end(), Sum{});
  const std::int64_t w = picture_.width, out = out_->width;
  // Picture pixel x spans [x * out, x * out + out); output pixel o ends at (o + 1) * w. As
  // out <= w, a picture pixel reaches into two output pixels at most.
  std::size_t o = 0;
  std::int64_t end = w;
  for (std::int64_t x = 0, start = 0; x < w; ++x, start += out) {
    const std::int64_t stop = start + out;
    if (stop <= end) {
      AddPixel(rowSums_[o], pixels[x], static_cast<std::uint64_t>(out));
    } else {
      AddPixel(rowSums_[o], pixels[x], static_cast<std::uint64_t>(end - start));
      AddPixel(rowSums_[o + 1], pixels[x], static_cast<std::uint64_t>(stop - end));
    }
    if (stop >= end) {
      ++o;
      end += w;
    }
  }
}

// The same sums as SumRow's for an opaque picture, column by column: the pixels wholly inside
// a column are added up first and weighted once.
void RowShrinker::SumOpaqueRow(const std::uint32_t* pixels) {
  const auto whole = static_cast<std::uint64_t>(out_->width);
  for (std::size_t o = 0; o < columns_.size(); ++o) {
    const Column& column = columns_[o];
    std::uint64_t red = 0, green = 0, blue = 0;
    for (int x = column.first + 1; x < column.last; ++x) {
      const std::uint32_t pixel = pixels[x];
      red += (pixel >> 16) & 0xFF;
      green += (pixel >> 8) & 0xFF;
      blue += pixel & 0xFF;
    }
    const std::uint32_t first = pixels[column.first], last = pixels[column.last];
    Sum& sum = rowSums_[o];
    sum.plainRed = red * whole + ((first >> 16) & 0xFF) * column.firstWeight +
                   ((last >> 16) & 0xFF) * column.lastWeight;
    sum.plainGreen = green * whole + ((first >> 8) & 0xFF) * column.firstWeight +
                     ((last >> 8) & 0xFF) * column.lastWeight;
    sum.plainBlue =
        blue * whole + (first & 0xFF) * column.firstWeight + (last & 0xFF) * column.lastWeight;
  }
}

void RowShrinker::AddTo(Gathered& gathered, std::uint64_t weight) {
  for (std::size_t x = 0; x < rowSums_.size(); ++x) {
    const Sum& from = rowSums_[x];
    Sum& to = gathered.sums[x];
    to.plainRed += from.plainRed * weight;
    to.plainGreen += from.plainGreen * weight;
    to.plainBlue += from.plainBlue * weight;
    if (!opaque_) {
      to.alpha += from.alpha * weight;
      to.red += from.red * weight;
      to.green += from.green * weight;
      to.blue += from.blue * weight;
    }
  }
}

RowShrinker::Gathered& RowShrinker::Row(int row) {
  for (Gathered& gathered : gathered_) {
    if (gathered.row == row) return gathered;
  }
  Gathered& free = gathered_[0].row < 0 ? gathered_[0] : gathered_[1];
  free.row = row;
  return free;
}

void RowShrinker::Write(Gathered& gathered) {
  std::uint32_t* target = &out_->At(0, gathered.row);
  const std::uint64_t area = std::uint64_t(picture_.width) * std::uint64_t(picture_.height);
  for (int x = 0; x < out_->width; ++x) {
    Sum& sum = gathered.sums[static_cast<std::size_t>(x)];
    std::uint64_t alpha = 255, red, green, blue;
    if (!opaque_ && sum.alpha != 0) {
      alpha = (sum.alpha + area / 2) / area;
      red = (sum.red + sum.alpha / 2) / sum.alpha;
      green = (sum.green + sum.alpha / 2) / sum.alpha;
      blue = (sum.blue + sum.alpha / 2) / sum.alpha;
    } else {  // opaque, or wholly transparent: the plain mean keeps its colour
      if (!opaque_) alpha = 0;
      red = (sum.plainRed + area / 2) / area;
      green = (sum.plainGreen + area / 2) / area;
      blue = (sum.plainBlue + area / 2) / area;
    }
    target[x] = static_cast<std::uint32_t>(alpha << 24 | red << 16 | green << 8 | blue);
    sum = {};
  }
  gathered.row = -1;
  ++written_;
}

void RowShrinker::Flush() {
  for (Gathered& gathered : gathered_) {
    if (gathered.row >= 0) Write(gathered);
  }
}

ShrunkPicture RowShrinker::Finish() {
  Flush();
  return {std::move(*out_), picture_};
}

}  // namespace forms
