// Decoder for TIFF files, through libtiff.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes the first image of a TIFF file held in memory (any photometric interpretation
// libtiff's RGBA interface handles). Throws EInvalidGraphic for malformed or unsupported
// data and EPictureTooLarge above the pixel limit. libtiff's messages never reach stderr.
Raster DecodeTiff(std::span<const std::uint8_t> file);

}  // namespace forms
