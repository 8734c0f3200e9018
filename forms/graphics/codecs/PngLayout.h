// The chunk structure of a PNG file, checked before a decoder that trusts it sees the file.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/Raster.h"

namespace forms {

// What the walk learns of the picture.
struct PngLayout {
  Size size;
  bool transparent = false;  // an alpha channel or a transparent colour (a tRNS chunk)
};

// Walks the chunks of a PNG file: the signature, a first IHDR chunk of 13 bytes whose size is
// within the pixel limit, every chunk inside the file and every critical chunk's checksum.
// Throws EInvalidGraphic (EPictureTooLarge for the size) on the first fault. What the image
// data holds is left to the decoder.
PngLayout CheckPngLayout(std::span<const std::uint8_t> file);

}  // namespace forms
