// Decoder for PNG data (as found inside icons): through libpng on Linux, the system's imaging
// component on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/PendingRows.h"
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

// The same for PNG data whose rows are decoded later (PendingRows): the signature and the
// header are read and checked here, raising what DecodePng raises for them. A picture decoded
// whole is decoded whole by the first DecodeMore.
std::unique_ptr<PendingRows> StartPng(std::unique_ptr<ByteSource> file, Size cover);

}  // namespace forms
