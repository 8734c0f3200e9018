// The directory structure of a TIFF file, checked before a decoder that trusts it sees the
// file.
#pragma once

#include <cstdint>
#include <span>

#include "forms/graphics/codecs/ByteSource.h"

namespace forms {

// Reads the first image directory of a classic TIFF file and refuses what no decoder should
// be handed: a header or directory outside the file, a picture above the pixel limit
// (EPictureTooLarge), tiles larger than that limit, more than 16 samples of more than 32 bits
// per pixel, strip or tile data starting beyond the end. Throws EInvalidGraphic otherwise.
// BigTIFF files pass unchecked. What the pixel data holds is left to the decoder.
// Returns what the decoder needs beside the pixels.
struct TiffLayout {
  int orientation = 1;  // the orientation tag, 1 (upright) to 8; 1 when absent or invalid
  // Samples decoded to give the stored top row (its strip or row of tiles, in every plane);
  // 0 when unknown (BigTIFF).
  std::uint64_t topRowSamples = 0;
};
TiffLayout CheckTiffLayout(std::span<const std::uint8_t> file);
// The same for a file read through a window.
TiffLayout CheckTiffLayout(ByteSource& file);

}  // namespace forms
