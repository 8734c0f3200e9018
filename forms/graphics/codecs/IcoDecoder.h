// Decoder for Windows icon files.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// Decodes the entry of an .ico file that is best for a full-screen picture: the largest,
// then the deepest. Entries are BMP-style DIBs with an AND mask, or whole PNG files.
// Throws EInvalidGraphic for a malformed directory or entry.
Raster DecodeIco(std::span<const std::uint8_t> file);

}  // namespace forms
