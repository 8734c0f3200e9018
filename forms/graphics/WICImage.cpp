// TWICImage: a TIFF picture (.tif, .tiff).
#include "forms/graphics/WICImage.h"

#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/PicturePrefetch.h"
#include "forms/graphics/codecs/TiffDecoder.h"

namespace forms {

std::unique_ptr<TGraphic> TWICImage::Clone() const {
  auto copy = std::make_unique<TWICImage>();
  ShareRasterWith(*copy);
  return copy;
}

void TWICImage::LoadFromFile(const std::string& fileName) {
  // A prefetch is taken over only if it was started with this same cover size and
  // StartTiffFileDecoding; otherwise decoding starts here.
  Replace(TakePrefetchOrStart(fileName, JPEGDefaults.coverSize, StartTiffFileDecoding));
}

// Data already in memory is decoded without passing a cover size.
Raster TWICImage::Decode(std::span<const std::uint8_t> data) const { return DecodeTiff(data); }

}  // namespace forms
