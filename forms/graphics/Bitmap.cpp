// TBitmap: a Windows bitmap (.bmp).
#include "forms/graphics/Bitmap.h"

#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/codecs/BmpDecoder.h"

namespace forms {

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  ShareRasterWith(*copy);
  return copy;
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  FileBytes file(fileName, kMaxPictureFileBytes, "bitmap file");
  ShrunkPicture picture = DecodeBmp(file, JPEGDefaults.coverSize);
  Replace({std::make_shared<const Raster>(std::move(picture.raster)), nullptr, picture.size});
}

Raster TBitmap::Decode(std::span<const std::uint8_t> data) const { return DecodeBmp(data); }

}  // namespace forms
