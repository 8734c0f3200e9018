// Decoder for JPEG files, through libjpeg.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes a JPEG file held in memory. When `cover` is non-empty the picture is decoded at
// the smallest DCT scale (M/8, M = 1..8) whose result is still at least `cover` in both
// directions, so a large photo shown on a screen-sized window costs a fraction of a full
// decode; with an empty `cover` it is decoded at full size. Greyscale, YCbCr, RGB, CMYK and
// Adobe YCCK files are supported. Throws EInvalidGraphic for malformed data (libjpeg's
// errors never end the process) and EPictureTooLarge above the pixel limit.
Raster DecodeJpeg(std::span<const std::uint8_t> file, Size cover = {});

// The picture's size as stored in its header, without decoding it.
Size ReadJpegSize(std::span<const std::uint8_t> file);

}  // namespace forms
