// TWICImage: a TIFF picture (.tif, .tiff).
#include "forms/graphics/WICImage.h"

#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/codecs/TiffDecoder.h"

namespace forms {

std::unique_ptr<TGraphic> TWICImage::Clone() const {
  auto copy = std::make_unique<TWICImage>();
  ShareRasterWith(*copy);
  return copy;
}

void TWICImage::LoadFromFile(const std::string& fileName) {
  FileBytes file(fileName, kMaxPictureFileBytes, "TIFF file");
  ShrunkPicture picture = DecodeTiff(file, JPEGDefaults.coverSize);
  Replace({std::make_shared<const Raster>(std::move(picture.raster)), nullptr, picture.size});
}

Raster TWICImage::Decode(std::span<const std::uint8_t> data) const { return DecodeTiff(data); }

}  // namespace forms
