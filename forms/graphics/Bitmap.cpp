// TBitmap: a Windows bitmap (.bmp).
#include "forms/graphics/Bitmap.h"

#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/PicturePrefetch.h"
#include "forms/graphics/codecs/BmpDecoder.h"

namespace forms {

// Loads a bitmap file through a decoding that may still be filling rows when the load returns, and
// in-memory data whole through Decode; clones share the raster and any running decoding.
std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  ShareRasterWith(*copy);
  return copy;
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  Replace(TakePrefetchOrStart(fileName, JPEGDefaults.coverSize, StartBmpFileDecoding));
}

Raster TBitmap::Decode(std::span<const std::uint8_t> data) const { return DecodeBmp(data); }

}  // namespace forms
