// Run-length decoding of 4- and 8-bit DIBs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes the RLE stream of `count` bytes at `offset` in `source` for a picture of `width` x
// `height` and hands its rows to `rows`, bottom row first, as RLE bitmaps are stored. Colours
// are looked up in `palette`, which must hold 2^bitCount entries. Pixels the stream never
// reaches (skipped by a delta, an early end of line or the end of the data) are transparent.
// Data that ends early ends the picture; runs and deltas past the edges are clipped. Only one
// row of the picture is held at a time. `source`, `palette` and `rows` must outlive it.
class RleRows {
 public:
  RleRows(ByteSource& source, std::uint64_t offset, std::uint64_t count, int bitCount,
          const std::vector<std::uint32_t>& palette, int width, int height, RowShrinker& rows);

  // Decodes the stream until at least one more row is handed over; false once all are.
  bool DecodeMore();

 private:
  // Takes one code of the stream; false when the stream has ended.
  bool Step();
  bool Available(std::uint64_t count) const { return count <= size_ - pos_; }
  std::uint8_t Byte(std::uint64_t at);
  void MoveUp(std::int64_t count);
  void Put(unsigned index);
  void Repeat(unsigned count, std::uint8_t value);
  void Absolute(unsigned count);

  ByteSource& source_;
  const std::uint64_t start_;
  const std::uint64_t size_;
  bool rle4_;
  const std::vector<std::uint32_t>& palette_;
  const int height_;
  std::vector<std::uint32_t> row_;  // the row being painted, transparent where untouched
  bool painted_ = false;
  bool ended_ = false;  // the stream has ended: the rows left stay transparent
  RowShrinker& rows_;
  std::span<const std::uint8_t> chunk_;
  std::uint64_t chunkStart_ = 0;
  std::uint64_t pos_ = 0;
  // Row counted from the bottom; both grow by at most 255 per two bytes read, so they
  // cannot overflow 64 bits on any input.
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
};

}  // namespace forms
