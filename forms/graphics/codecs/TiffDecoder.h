// Decoder for TIFF files: through libtiff on Linux, the system's imaging component on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes the first image of a TIFF file held in memory (any photometric interpretation
// the decoder handles), turned upright per its orientation tag. The raster has alpha
// (straight, not premultiplied) only when the image has an alpha extra sample. Throws
// EInvalidGraphic with the decoder's message for malformed, truncated or unsupported data
// and EPictureTooLarge above the pixel limit. The decoder's messages never reach stderr.
Raster DecodeTiff(std::span<const std::uint8_t> file);

// The same for a file read a piece at a time, decoded a band of rows at a time (a strip or a
// row of tiles, or fewer rows of a very large strip) into a raster of at most `cover`
// (ShrunkSize). The size in the result is the picture's own.
ShrunkPicture DecodeTiff(ByteSource& file, Size cover);

// The same for a file whose rows are decoded later (PendingRows): the file is opened and its
// header and the image's set-up checked here, raising what DecodeTiff raises for them.
std::unique_ptr<PendingRows> StartTiff(std::unique_ptr<ByteSource> file, Size cover);

}  // namespace forms
