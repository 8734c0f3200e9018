// Decoder for Windows bitmaps: whole .bmp files and the bare DIBs inside icons and metafiles.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "forms/graphics/Raster.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/RowShrinker.h"

namespace forms {

// Decodes a whole .bmp file (14-byte file header, then a DIB). Every header version
// (core/OS2, info, V4, V5), 1/4/8/16/24/32 bits per pixel, bit fields, RLE4/RLE8 and
// top-down rows. Throws EInvalidGraphic for malformed or truncated data and
// EPictureTooLarge above the pixel limit. RLE data that ends early ends the picture, and
// the pixels an RLE stream never paints come out transparent.
Raster DecodeBmp(std::span<const std::uint8_t> file);

// The same for a .bmp file read a row at a time, in the order the rows are stored: only one
// row of the picture is held at once, and the raster is at most `cover` (ShrunkSize). The
// file's size in the result is the picture's own.
ShrunkPicture DecodeBmp(ByteSource& file, Size cover);

// The same for a .bmp file whose rows are decoded later (PendingRows): the file and every
// header is read and checked here, raising what DecodeBmp raises for them. The raster's
// transparency is set where the picture may have transparent pixels, before they are decoded.
std::unique_ptr<PendingRows> StartBmp(std::unique_ptr<ByteSource> file, Size cover);

// How a bare DIB (info header, palette, pixels; no file header) is laid out.
enum class DibKind {
  Plain,     // as in a metafile record or a clipboard DIB
  IconMask,  // as in an icon entry: the header's height is twice the image's, and a 1-bpp
             // AND mask follows the colour pixels
};

// A bare DIB (see DecodeDib) whose rows are decoded later (PendingRows), its pixels right after
// the header and palette: the header, the palette and the place of the pixels are read and
// checked here, raising what DecodeDib raises for them.
std::unique_ptr<PendingRows> StartDib(std::unique_ptr<ByteSource> dib, DibKind kind, Size cover);

// Decodes a bare DIB. `pixelOffset` is the offset of the pixel data from the start of
// `dib` when the caller knows it (a metafile record says it), or 0 to take it as directly
// after the header and palette; an offset into the header or past the data counts as 0.
// An icon image whose 32-bit pixels carry alpha uses it; otherwise its AND mask decides
// which pixels are transparent.
Raster DecodeDib(std::span<const std::uint8_t> dib, DibKind kind = DibKind::Plain,
                 std::size_t pixelOffset = 0);

// The same, its pixels right after the header and palette, into a raster of at most `cover`
// (ShrunkSize), the picture's own size beside it.
ShrunkPicture DecodeDib(std::span<const std::uint8_t> dib, DibKind kind, Size cover);

}  // namespace forms
