// Starting the decoding of a picture file, one function per format.
#include "forms/graphics/PictureFiles.h"

#include <memory>

#include "forms/graphics/Graphic.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/IcoDecoder.h"
#include "forms/graphics/codecs/JpegDecoder.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/TiffDecoder.h"

namespace forms {
namespace {

// Opens a picture file as a byte source and passes it to its format's decoder, yielding a raster
// whose rows may still be decoding. JPEG goes straight to its own start call; the other formats
// prepare their rows first and leave the running to StartRowDecoding.
std::unique_ptr<ByteSource> OpenPictureFile(const std::string& fileName, const char* what) {
  return std::make_unique<FileBytes>(fileName, kMaxPictureFileBytes, what);
}

}  // namespace

DecodedRaster StartJpegFileDecoding(const std::string& fileName, Size cover) {
  return StartJpegDecoding(OpenPictureFile(fileName, "JPEG file"), cover);
}

// The function's address is part of a prefetch's identity: a head start begun with a different
// start function than TBitmap::LoadFromFile passes is discarded.
DecodedRaster StartBmpFileDecoding(const std::string& fileName, Size cover) {
  return StartRowDecoding(StartBmp(OpenPictureFile(fileName, "bitmap file"), cover));
}

DecodedRaster StartTiffFileDecoding(const std::string& fileName, Size cover) {
  return StartRowDecoding(StartTiff(OpenPictureFile(fileName, "TIFF file"), cover));
}

DecodedRaster StartIcoFileDecoding(const std::string& fileName, Size cover) {
  return StartRowDecoding(StartIco(OpenPictureFile(fileName, "icon file"), cover));
}

}  // namespace forms
