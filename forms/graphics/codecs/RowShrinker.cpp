// Area-averaging reduction of rows as they are decoded.
#include "forms/graphics/codecs/RowShrinker.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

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

// Pictures up to this many rows have their columns summed down in 32 bits: a column's sum for
// one output row is at most 255 x the picture's height.
constexpr std::int64_t kMaxRowsSummedDown = std::int64_t{1} << 24;
// A row's weight is at most the output's height, and is multiplied in 16 bits.
constexpr int kMaxOutputRowsSummedDown = 0xFFFF;
// Summing columns down keeps 16 bytes for every picture column in each of two output rows:
// pictures wider than this are averaged across each row first, into sums as wide as the
// output (a picture one row high and 2^26 pixels wide would otherwise take 2 GB).
constexpr std::int64_t kMaxColumnsSummedDown = std::int64_t{1} << 19;

// Where the blue, green and red bytes of a pixel (0xAARRGGBB) lie in memory.
constexpr int kByteOf[3] = {std::endian::native == std::endian::little ? 0 : 3,
                            std::endian::native == std::endian::little ? 1 : 2,
                            std::endian::native == std::endian::little ? 2 : 1};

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
  PrepareSums();
}

void RowShrinker::PrepareSums() {
  if (Size{out_->width, out_->height} == picture_) {
    copies_ = true;  // the rows are copied as they are
  } else if (opaque_ && picture_.height < kMaxRowsSummedDown &&
             out_->height <= kMaxOutputRowsSummedDown &&
             picture_.width <= kMaxColumnsSummedDown) {
    PrepareColumns();
  } else {
    rowSums_.resize(static_cast<std::size_t>(out_->width));
    for (Gathered& gathered : gathered_) gathered.sums.resize(rowSums_.size());
  }
}

void RowShrinker::PrepareColumns() {
  // Output column o spans [o * w, (o + 1) * w), picture column x spans [x * out, (x + 1) * out).
  const std::int64_t w = picture_.width, out = out_->width;
  columns_.resize(static_cast<std::size_t>(out));
  for (std::int64_t o = 0; o < out; ++o) {
    const std::int64_t first = o * w / out, last = ((o + 1) * w - 1) / out;
    columns_[static_cast<std::size_t>(o)] = {static_cast<int>(first), static_cast<int>(last),
                                             Overlap(first, w, out, o), Overlap(last, w, out, o)};
  }
  for (Gathered& gathered : gathered_) gathered.columnBytes.resize(std::size_t{4} * w);
}

void RowShrinker::AddRow(int y, const std::uint32_t* pixels) {
  if (copies_) {
    std::memcpy(&out_->At(0, y), pixels, static_cast<std::size_t>(out_->width) * 4);
    ++written_;
    return;
  }
  if (columns_.empty()) {
    AddRowPiece(y, 0, pixels, picture_.width);
    return;
  }
  Gather(y, pixels);
}

void RowShrinker::AddRowPiece(int y, int x, const std::uint32_t* pixels, int count) {
  if (copies_ || !columns_.empty()) {
    // Only a shrinker averaging across takes pieces; the others take whole rows.
    if (x != 0 || count != picture_.width) throw std::logic_error("a row in pieces");
    AddRow(y, pixels);
    return;
  }
  if (x == 0) std::fill(rowSums_.begin(), rowSums_.end(), Sum{});
  SumPiece(x, pixels, count);
  if (x + count >= picture_.width) Gather(y, nullptr);
}

void RowShrinker::Gather(int y, const std::uint32_t* pixels) {
  const bool summedDown = !columns_.empty();
  // The output rows row y reaches into: one, or two where it straddles their edge.
  const std::int64_t h = picture_.height, out = out_->height;
  const int first = static_cast<int>(std::int64_t{y} * out / h);
  const int last = static_cast<int>((std::int64_t{y + 1} * out - 1) / h);
  // Rows gathered that row y does not reach are complete: the rows come in order.
  for (Gathered& gathered : gathered_) {
    if (gathered.row >= 0 && gathered.row != first && gathered.row != last) Write(gathered);
  }
  for (int row = first; row <= last; ++row) {
    const std::uint64_t weight = Overlap(y, h, out, row);
    if (summedDown) {
      AddColumns(Row(row), pixels, weight);
    } else {
      AddTo(Row(row), weight);
    }
  }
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

void RowShrinker::SumPiece(int from, const std::uint32_t* pixels, int count) {
  const std::int64_t w = picture_.width, out = out_->width;
  // Picture pixel x spans [x * out, x * out + out); output pixel o ends at (o + 1) * w. As
  // out <= w, a picture pixel reaches into two output pixels at most.
  auto o = static_cast<std::size_t>(std::int64_t{from} * out / w);
  std::int64_t end = (static_cast<std::int64_t>(o) + 1) * w;
  std::int64_t start = std::int64_t{from} * out;
  for (std::int64_t x = from; x < std::int64_t{from} + count; ++x, start += out) {
    const std::uint32_t pixel = pixels[x - from];
    const std::int64_t stop = start + out;
    if (stop <= end) {
      AddPixel(rowSums_[o], pixel, static_cast<std::uint64_t>(out));
    } else {
      AddPixel(rowSums_[o], pixel, static_cast<std::uint64_t>(end - start));
      AddPixel(rowSums_[o + 1], pixel, static_cast<std::uint64_t>(stop - end));
    }
    if (stop >= end) {
      ++o;
      end += w;
    }
  }
}

// Every byte of the row (the alpha bytes too, which are left unread: a loop the compiler
// turns into wide vector instructions).
void RowShrinker::AddColumns(Gathered& gathered, const std::uint32_t* pixels,
                             std::uint64_t weight) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  std::uint32_t* sums = gathered.columnBytes.data();
  // 16 bits times 16 bits: a product the vector instructions of every x86-64 make directly.
  const auto factor = static_cast<std::uint16_t>(weight);
  for (std::size_t i = 0; i < gathered.columnBytes.size(); ++i) {
    sums[i] += static_cast<std::uint32_t>(factor * static_cast<std::uint16_t>(bytes[i]));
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
  if (!columns_.empty()) {
    WriteColumns(gathered);
    return;
  }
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

// Sums the gathered columns across into each output pixel; the same sums as SumPiece's and
// AddTo's, added up in another order.
void RowShrinker::WriteColumns(Gathered& gathered) {
  std::uint32_t* target = &out_->At(0, gathered.row);
  const std::uint64_t area = std::uint64_t(picture_.width) * std::uint64_t(picture_.height);
  const auto whole = static_cast<std::uint64_t>(out_->width);
  const std::uint32_t* sums = gathered.columnBytes.data();
  for (std::size_t o = 0; o < columns_.size(); ++o) {
    const Column& column = columns_[o];
    std::uint64_t channels[3] = {};
    const auto add = [&](int x, std::uint64_t weight) {
      for (int c = 0; c < 3; ++c) channels[c] += sums[4 * x + kByteOf[c]] * weight;
    };
    add(column.first, column.firstWeight);
    for (int x = column.first + 1; x < column.last; ++x) add(x, whole);
    if (column.last != column.first) add(column.last, column.lastWeight);
    std::uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      pixel |= static_cast<std::uint32_t>((channels[c] + area / 2) / area) << (8 * c);
    }
    target[o] = pixel;
  }
  std::fill(gathered.columnBytes.begin(), gathered.columnBytes.end(), 0);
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
