// Decoder for JPEG files, through libjpeg.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "forms/LargeBuffers.h"
#include "forms/graphics/Raster.h"
#include "forms/graphics/RasterDecoding.h"
#include "forms/graphics/codecs/ByteSource.h"

namespace forms {

// Decodes a JPEG file. When `cover` is non-empty (both sides positive) the picture is decoded
// at the smallest DCT scale (M/8, M = 1..8) whose result is still at least `cover` in both
// directions, so a large photo shown on a screen-sized window costs a fraction of a full
// decode, and its rows are then averaged into a raster of ShrunkSize (at most `cover` per
// axis; an axis the cover does not reduce keeps its pixels); with an empty `cover` it is
// decoded at full size. Greyscale, YCbCr, RGB, CMYK and Adobe YCCK files are supported; the
// picture comes out as stored (EXIF orientation is not applied) and opaque. Corrupt or
// truncated image data is not an error: what decodes is shown, the rest comes out grey.
// Throws EInvalidGraphic for malformed headers, for files beyond the decoder's memory and
// scan limits (libjpeg's errors never end the process) and for a file that shrinks or fails
// to read while it is decoded, and EPictureTooLarge when the raster it is decoded into (the
// picture's own size without a cover) would be above the pixel limit. The picture itself may be
// of any size a JPEG file can declare: its rows are averaged into the raster as they come.
Raster DecodeJpeg(std::span<const std::uint8_t> file, Size cover = {});

// The same decoding on a helper thread (RasterDecoding), so the first rows can be drawn while
// the rest decode. The header is read and libjpeg set up here (the memory a progressive file
// needs allocated), raising what DecodeJpeg raises for them; the decoding owns the file, and the
// size handed over is the picture's own. The image data, a progressive file's scans included,
// is read on the helper thread: unlike DecodeJpeg's, a failure of the data itself (a scan too
// many) is then no error, and the rows left come out grey (RasterDecoding). The file is read as
// the rows need it, through `file` (a window on it, or memory).
DecodedRaster StartJpegDecoding(std::unique_ptr<ByteSource> file, Size cover);

// The picture's size as stored in its header, without decoding it.
Size ReadJpegSize(std::span<const std::uint8_t> file);

}  // namespace forms
