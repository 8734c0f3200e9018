// Decoder for TIFF files, through libtiff.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes the first image of a TIFF file held in memory (any photometric interpretation
// libtiff's RGBA interface handles), turned upright per its orientation tag. The raster
// has alpha (straight, not premultiplied) only when the image has an alpha extra sample.
// Throws EInvalidGraphic with libtiff's message for malformed, truncated or unsupported
// data and EPictureTooLarge above the pixel limit. libtiff's messages never reach stderr.
Raster DecodeTiff(std::span<const std::uint8_t> file);

}  // namespace forms
