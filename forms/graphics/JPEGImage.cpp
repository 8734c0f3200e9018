// TJPEGImage: a JPEG picture, decoded at the smallest scale that still covers the screen.
#include "forms/graphics/JPEGImage.h"

#include "forms/graphics/PicturePrefetch.h"
#include "forms/graphics/codecs/JpegDecoder.h"

namespace forms {

TJPEGDefaults JPEGDefaults;

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  ShareRasterWith(*copy);
  copy->stored_ = stored_;
  return copy;
}

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  DecodedRaster decoded =
      TakePrefetchOrStart(fileName, JPEGDefaults.coverSize, StartJpegFileDecoding);
  stored_ = decoded.size;
  Replace(std::move(decoded));
}

Raster TJPEGImage::Decode(std::span<const std::uint8_t> data) const {
  Raster raster = DecodeJpeg(data, JPEGDefaults.coverSize);
  stored_ = ReadJpegSize(data);  // after the decode: only a good file changes it
  return raster;
}

}  // namespace forms
