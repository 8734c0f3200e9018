// TIcon: a Windows icon (.ico); the largest, deepest entry is shown.
#include "forms/graphics/Icon.h"

#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/PicturePrefetch.h"
#include "forms/graphics/codecs/IcoDecoder.h"

namespace forms {

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto copy = std::make_unique<TIcon>();
  ShareRasterWith(*copy);
  return copy;
}

void TIcon::LoadFromFile(const std::string& fileName) {
  Replace(TakePrefetchOrStart(fileName, JPEGDefaults.coverSize, StartIcoFileDecoding));
}

Raster TIcon::Decode(std::span<const std::uint8_t> data) const { return DecodeIco(data); }

}  // namespace forms
