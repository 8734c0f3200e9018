// Run-length decoding of 4- and 8-bit DIBs, with every escape and clipping of overruns.
#include "forms/graphics/codecs/DibRle.h"

namespace forms {
namespace {

class RleDecoder {
 public:
  RleDecoder(std::span<const std::uint8_t> data, int bitCount,
             const std::vector<std::uint32_t>& palette, Raster& out)
      : data_(data), rle4_(bitCount == 4), palette_(palette), out_(out) {}

  void Run() {
    while (Available(2) && y_ < out_.height) {
      const std::uint8_t count = data_[pos_];
      const std::uint8_t value = data_[pos_ + 1];
      pos_ += 2;
      if (count > 0) {
        Repeat(count, value);
      } else if (value == 0) {  // end of line
        x_ = 0;
        ++y_;
      } else if (value == 1) {  // end of bitmap
        return;
      } else if (value == 2) {  // delta: right, then up
        if (!Available(2)) return;
        x_ += data_[pos_];
        y_ += data_[pos_ + 1];
        pos_ += 2;
      } else {
        Absolute(value);
      }
    }
  }

 private:
  bool Available(std::size_t count) const { return count <= data_.size() - pos_; }

  void Put(unsigned index) {
    // Overruns past the row's end are dropped rather than wrapped to the next row.
    if (x_ < out_.width)
      out_.At(static_cast<int>(x_), out_.height - 1 - static_cast<int>(y_)) = palette_[index];
    ++x_;
  }

  // An encoded run: one byte repeated, or for RLE4 its two nibbles alternating.
  void Repeat(unsigned count, std::uint8_t value) {
    for (unsigned i = 0; i < count; ++i) {
      Put(rle4_ ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
    }
  }

  // An absolute run: `count` pixels stored literally, padded to a 16-bit boundary.
  void Absolute(unsigned count) {
    const std::size_t bytes = rle4_ ? (count + 1) / 2 : count;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t at = rle4_ ? i / 2 : i;
      if (!Available(at + 1)) break;
      const std::uint8_t b = data_[pos_ + at];
      Put(rle4_ ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b);
    }
    const std::size_t padded = bytes + (bytes & 1);
    pos_ = Available(padded) ? pos_ + padded : data_.size();
  }

  std::span<const std::uint8_t> data_;
  bool rle4_;
  const std::vector<std::uint32_t>& palette_;
  Raster& out_;
  std::size_t pos_ = 0;
  // Row counted from the bottom; both grow by at most 255 per two bytes read, so they
  // cannot overflow 64 bits on any input.
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
};

}  // namespace

void DecodeRle(std::span<const std::uint8_t> data, int bitCount,
               const std::vector<std::uint32_t>& palette, Raster& out) {
  RleDecoder(data, bitCount, palette, out).Run();
}

}  // namespace forms
