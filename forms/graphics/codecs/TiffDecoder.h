// Decoder for TIFF files: through libtiff on Linux, the system's imaging component on Windows.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes the first image of a TIFF file held in memory (any photometric interpretation
// the decoder handles), turned upright per its orientation tag. The raster has alpha
// (straight, not premultiplied) only when the image has an alpha extra sample. Throws
// EInvalidGraphic with the decoder's message for malformed, truncated or unsupported data
// and EPictureTooLarge above the pixel limit. The decoder's messages never reach stderr.
Raster DecodeTiff(std::span<const std::uint8_t> file);

}  // namespace forms
