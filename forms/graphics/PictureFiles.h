// Starting the decoding of a picture file, one function per format that decodes its rows on a
// helper thread: the file is read through a window as the rows need it.
#pragma once

#include <string>

#include "forms/graphics/RasterDecoding.h"

namespace forms {

// How a picture file starts decoding: opens `fileName`, reads and checks its header (raising
// what the format's decoder raises for it) and starts decoding its rows on a helper thread
// into a raster of at most `cover` (an empty cover: the picture's own size).
using PictureFileStart = DecodedRaster (*)(const std::string& fileName, Size cover);

DecodedRaster StartJpegFileDecoding(const std::string& fileName, Size cover);
DecodedRaster StartBmpFileDecoding(const std::string& fileName, Size cover);
DecodedRaster StartTiffFileDecoding(const std::string& fileName, Size cover);
DecodedRaster StartIcoFileDecoding(const std::string& fileName, Size cover);

}  // namespace forms
