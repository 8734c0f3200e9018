// Decoder for PNG data (as found inside icons): through libpng on Linux, the system's imaging
// component on Windows.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes a whole PNG file held in memory. Throws EInvalidGraphic for malformed data and
// EPictureTooLarge above the pixel limit.
Raster DecodePng(std::span<const std::uint8_t> file);

// The same into a raster of at most `cover` (ShrunkSize), the picture's own size beside it.
// Where libpng gives the same pixels row by row (not interlaced, 8 bits or fewer per sample,
// no gamma to correct) only one row of the picture is held at a time; otherwise the picture
// is decoded whole first.
ShrunkPicture DecodePng(std::span<const std::uint8_t> file, Size cover);

}  // namespace forms
