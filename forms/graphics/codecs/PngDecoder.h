// Decoder for PNG data (as found inside icons): through libpng on Linux, the system's imaging
// component on Windows.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes a whole PNG file held in memory. Throws EInvalidGraphic for malformed data and
// EPictureTooLarge above the pixel limit.
Raster DecodePng(std::span<const std::uint8_t> file);

}  // namespace forms
