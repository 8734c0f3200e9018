// Uncompressed DIB rows (palette, 16/24/32-bit, bit fields) and the icon AND mask.
#pragma once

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

// Decodes the uncompressed rows at `offset` into `out`, which has the header's size.
// Returns whether the alpha mask carried any non-zero alpha; when it did not, every pixel
// is made opaque (an all-zero alpha channel is what writers put in an unused byte).
bool DecodeDibRows(const ByteReader& in, std::uint64_t offset, const DibHeader& h,
                   const std::vector<std::uint32_t>& palette, Raster& out);

// Makes the pixels whose bit is set in the icon's 1-bit AND mask at `offset` transparent.
void ApplyAndMask(const ByteReader& in, std::uint64_t offset, const DibHeader& h, Raster& out);

}  // namespace forms
