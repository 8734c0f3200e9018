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
  keyed_.reset();
}

void TRasterGraphic::SetRaster(Raster raster) {
  raster_ = std::make_shared<const Raster>(std::move(raster));
  keyed_.reset();
}

const Raster& TRasterGraphic::KeyedRaster() const {
  if (!keyed_) {
    Raster keyed = *raster_;
    const std::uint32_t key = keyed.At(0, keyed.height - 1) & 0x00FFFFFF;
    for (std::uint32_t& pixel : keyed.pixels) {
      if ((pixel & 0x00FFFFFF) == key) pixel = key;  // alpha 0
    }
    keyed.hasAlpha = true;
    keyed_ = std::make_shared<const Raster>(std::move(keyed));
  }
  return *keyed_;
}

void TRasterGraphic::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  canvas.StretchDraw(dest, Transparent() ? KeyedRaster() : *raster_);
}

}  // namespace forms
