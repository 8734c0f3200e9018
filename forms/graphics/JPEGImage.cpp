// TJPEGImage: a JPEG picture, decoded at the smallest scale that still covers the screen.
#include "forms/graphics/JPEGImage.h"

#include "forms/graphics/JpegPrefetch.h"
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
  std::optional<StartedJpegDecoding> started = TakeJpegPrefetch(fileName, JPEGDefaults.coverSize);
  if (!started) {
    started =
        StartJpegDecoding(std::make_unique<FileBytes>(fileName, kMaxPictureFileBytes, "JPEG file"),
                          JPEGDefaults.coverSize);
  }
  Replace({std::move(started->raster), std::move(started->decoding), {}});
  stored_ = started->stored;
}

Raster TJPEGImage::Decode(std::span<const std::uint8_t> data) const {
  Raster raster = DecodeJpeg(data, JPEGDefaults.coverSize);
  stored_ = ReadJpegSize(data);  // after the decode: only a good file changes it
  return raster;
}

}  // namespace forms
