// Decoder for Windows icon files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes the entry of an .ico file that is best for a full-screen picture: the largest,
// then the deepest (a bit count of 0 in the directory is read from the entry's own
// header), the first of equals. Entries are BMP-style DIBs with an AND mask, or whole PNG
// files. Only icon directories (type 1) are accepted: a cursor's entries hold a hot spot
// where an icon's hold planes and depth. Throws EInvalidGraphic for a malformed
// directory, for any entry whose bytes lie outside the file, and for a corrupt chosen
// entry: a smaller entry is never shown in its place, which would hide the damage.
Raster DecodeIco(std::span<const std::uint8_t> file);

// The same into a raster of at most `cover` (ShrunkSize), the entry's own size beside it; a
// PNG entry is decoded row by row where libpng allows (DecodePng).
ShrunkPicture DecodeIco(std::span<const std::uint8_t> file, Size cover);

// The same for an icon file whose rows are decoded later (PendingRows): the directory and the
// chosen entry's header (a DIB's header and palette; a PNG's signature and IHDR) are read and
// checked here, raising what DecodeIco raises for them.
std::unique_ptr<PendingRows> StartIco(std::unique_ptr<ByteSource> file, Size cover);

}  // namespace forms
