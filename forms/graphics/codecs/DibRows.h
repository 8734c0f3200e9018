// Uncompressed DIB rows (palette, 16/24/32-bit, bit fields) and the icon AND mask.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteReader.h"
#include "forms/graphics/codecs/DibHeader.h"

namespace forms {

// Bytes from one row's start to the next: rows are padded to 32 bits.
std::uint64_t DibStride(std::int64_t width, int bitCount);

// Bytes the rows occupy when the last row's padding may be missing.
std::uint64_t DibRowBytesNeeded(const DibHeader& h);

// Turns the stored rows of an uncompressed DIB into pixels, one row at a time.
class DibRowConverter {
 public:
  // `palette` must hold 2^bitCount entries for indexed pictures and outlive the converter.
  DibRowConverter(const DibHeader& h, const std::vector<std::uint32_t>& palette);

  // Bytes of one stored row that hold pixels (the padding after them left out).
  std::uint64_t RowBytes() const { return rowBytes_; }
  // Whether the pixels carry an alpha channel (bit fields with an alpha mask).
  bool HasAlphaField() const;
  // Converts the stored row `row` (RowBytes() bytes) into `out` (the header's width).
  // Without `keepAlpha` every pixel comes out opaque: an alpha channel that is zero
  // everywhere is what writers put in an unused byte.
  void Convert(const std::uint8_t* row, std::uint32_t* out, bool keepAlpha) const;

 private:
  const DibHeader& h_;
  const std::vector<std::uint32_t>& palette_;
  std::uint64_t rowBytes_;
  std::array<std::uint32_t, 4> masks_;
};

// Makes the pixels whose bit is set in one row of an icon's 1-bit AND mask transparent.
void ApplyAndMaskRow(const std::uint8_t* maskRow, std::uint32_t* pixels, int width);

}  // namespace forms
