// Run-length decoding of 4- and 8-bit DIBs, with every escape and clipping of overruns.
#include "forms/graphics/codecs/DibRle.h"

#include <algorithm>

namespace forms {
namespace {

// Bytes of the stream read from the source at a time.
constexpr std::uint64_t kChunkBytes = 64 * 1024;

}  // namespace

RleRows::RleRows(ByteSource& source, std::uint64_t offset, std::uint64_t count, int bitCount,
                 const std::vector<std::uint32_t>& palette, int width, int height,
                 RowShrinker& rows)
    : source_(source),
      start_(offset),
      size_(count),
      rle4_(bitCount == 4),
      palette_(palette),
      height_(height),
      row_(static_cast<std::size_t>(width), 0u),
      rows_(rows) {}

bool RleRows::DecodeMore() {
  const std::int64_t before = y_;
  while (y_ == before && y_ < height_) {
    // Once the stream has ended, the rows left go one per call: a tiny file that declares a
    // huge picture is still handed over a row at a time.
    if (!ended_) ended_ = !Step();
    if (ended_) MoveUp(1);
  }
  return y_ < height_;
}

bool RleRows::Step() {
  if (!Available(2)) return false;
  const std::uint8_t count = Byte(pos_);
  const std::uint8_t value = Byte(pos_ + 1);
  pos_ += 2;
  if (count > 0) {
    Repeat(count, value);
  } else if (value == 0) {  // end of line
    x_ = 0;
    MoveUp(1);
  } else if (value == 1) {  // end of bitmap
    return false;
  } else if (value == 2) {  // delta: right, then up
    if (!Available(2)) return false;
    x_ += Byte(pos_);
    const int up = Byte(pos_ + 1);
    pos_ += 2;
    MoveUp(up);
  } else {
    Absolute(value);
  }
  return true;
}

std::uint8_t RleRows::Byte(std::uint64_t at) {
  if (at < chunkStart_ || at >= chunkStart_ + chunk_.size()) {
    chunkStart_ = at;
    chunk_ = source_.BytesUpTo(start_ + at, std::min(kChunkBytes, size_ - at));
  }
  return chunk_[static_cast<std::size_t>(at - chunkStart_)];
}

// Hands over the row being painted and `count` - 1 untouched rows above it.
void RleRows::MoveUp(std::int64_t count) {
  for (std::int64_t i = 0; i < count && y_ < height_; ++i) {
    rows_.AddRow(height_ - 1 - static_cast<int>(y_), row_.data());
    if (painted_) std::fill(row_.begin(), row_.end(), 0u);
    painted_ = false;
    ++y_;
  }
}

void RleRows::Put(unsigned index) {
  // Overruns past the row's end are dropped rather than wrapped to the next row.
  if (x_ < static_cast<std::int64_t>(row_.size())) {
    row_[static_cast<std::size_t>(x_)] = palette_[index];
    painted_ = true;
  }
  ++x_;
}

// An encoded run: one byte repeated, or for RLE4 its two nibbles alternating.
void RleRows::Repeat(unsigned count, std::uint8_t value) {
  for (unsigned i = 0; i < count; ++i) {
    Put(rle4_ ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
  }
}

// An absolute run: `count` pixels stored literally, padded to a 16-bit boundary.
void RleRows::Absolute(unsigned count) {
  const std::uint64_t bytes = rle4_ ? (count + 1) / 2 : count;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint64_t at = rle4_ ? i / 2 : i;
    if (!Available(at + 1)) break;
    const std::uint8_t b = Byte(pos_ + at);
    Put(rle4_ ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b);
  }
  const std::uint64_t padded = bytes + (bytes & 1);
  pos_ = Available(padded) ? pos_ + padded : size_;
}

}  // namespace forms
