// Area-averaging reduction of rows as they are decoded.
#include "forms/graphics/codecs/RowShrinker.h"

#include <algorithm>
#include <cstring>

namespace forms {
namespace {

// The first of the `from` positions that output position `i` of `to` covers.
int Start(int i, int from, int to) { return static_cast<int>(std::int64_t{i} * from / to); }

}  // namespace

Size ShrunkSize(Size picture, Size cover) {
  if (cover.width <= 0 || cover.height <= 0) return picture;
  return {std::min(picture.width, cover.width), std::min(picture.height, cover.height)};
}

RowShrinker::RowShrinker(Size picture, Size cover, bool opaque)
    : picture_(picture), opaque_(opaque) {
  CheckRasterSize(picture.width, picture.height);
  const Size size = ShrunkSize(picture, cover);
  out_ = MakeRaster(size.width, size.height);
  if (size != picture) sums_.resize(static_cast<std::size_t>(size.width));
}

void RowShrinker::AddRow(int y, const std::uint32_t* pixels) {
  if (sums_.empty()) {
    std::memcpy(&out_.At(0, y), pixels, static_cast<std::size_t>(out_.width) * 4);
    return;
  }
  // The output row whose block of picture rows holds row y.
  const int row = static_cast<int>((std::int64_t{y + 1} * out_.height - 1) / picture_.height);
  if (row != row_) {
    WriteRow();
    row_ = row;
  }
  AddToSums(pixels);
  ++rowsIn_;
}

void RowShrinker::AddToSums(const std::uint32_t* pixels) {
  const int width = out_.width;
  for (int x = 0; x < width; ++x) {
    Sum& sum = sums_[static_cast<std::size_t>(x)];
    const int end = Start(x + 1, picture_.width, width);
    for (int from = Start(x, picture_.width, width); from < end; ++from) {
      const std::uint32_t pixel = pixels[from];
      const std::uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF,
                          blue = pixel & 0xFF;
      sum.plainRed += red;
      sum.plainGreen += green;
      sum.plainBlue += blue;
      if (!opaque_) {
        const std::uint32_t alpha = pixel >> 24;
        sum.alpha += alpha;
        sum.red += red * alpha;
        sum.green += green * alpha;
        sum.blue += blue * alpha;
      }
    }
  }
}

void RowShrinker::WriteRow() {
  if (row_ < 0 || rowsIn_ == 0) return;
  std::uint32_t* target = &out_.At(0, row_);
  for (int x = 0; x < out_.width; ++x) {
    Sum& sum = sums_[static_cast<std::size_t>(x)];
    const std::uint64_t count = std::uint64_t(Start(x + 1, picture_.width, out_.width) -
                                              Start(x, picture_.width, out_.width)) *
                                static_cast<std::uint64_t>(rowsIn_);
    std::uint64_t alpha = 255, red, green, blue;
    if (!opaque_ && sum.alpha != 0) {
      alpha = (sum.alpha + count / 2) / count;
      red = (sum.red + sum.alpha / 2) / sum.alpha;
      green = (sum.green + sum.alpha / 2) / sum.alpha;
      blue = (sum.blue + sum.alpha / 2) / sum.alpha;
    } else {  // opaque, or wholly transparent: the plain mean keeps its colour
      if (!opaque_) alpha = 0;
      red = (sum.plainRed + count / 2) / count;
      green = (sum.plainGreen + count / 2) / count;
      blue = (sum.plainBlue + count / 2) / count;
    }
    target[x] = static_cast<std::uint32_t>(alpha << 24 | red << 16 | green << 8 | blue);
    sum = {};
  }
  rowsIn_ = 0;
}

ShrunkPicture RowShrinker::Finish() {
  WriteRow();
  row_ = -1;
  return {std::move(out_), picture_};
}

}  // namespace forms
