// Loading and drawing shared by every picture kind.
#include "forms/graphics/Graphic.h"

#include "forms/FileSystem.h"

namespace forms {

void TGraphic::LoadFromFile(const std::string& fileName) {
  const auto bytes = ReadFileBytes(fileName, kMaxPictureFileBytes);
  LoadFromBytes(bytes);
}

void TRasterGraphic::LoadFromBytes(std::span<const std::uint8_t> data) {
  // Decode first: the old picture is replaced only by a complete new one.
  raster_ = std::make_shared<const Raster>(Decode(data));
}

void TRasterGraphic::SetRaster(Raster raster) {
  raster_ = std::make_shared<const Raster>(std::move(raster));
}

void TRasterGraphic::Draw(TCanvas& canvas, const TRect& dest) const {
  if (!Empty()) canvas.StretchDraw(dest, *raster_);
}

}  // namespace forms
