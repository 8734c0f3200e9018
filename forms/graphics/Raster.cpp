// Size checks and allocation of decoded pictures.
#include "forms/graphics/Raster.h"

#include <algorithm>
#include <string>

#include "forms/Exceptions.h"

namespace forms {

// With a width of 10000 the limit leaves 67108864 / 10000 = 6710 rows, so a height of 6710 passes
// and 6711 throws.
void CheckRasterSize(std::int64_t width, std::int64_t height) {
  // Has to come first: the limit check below divides by width, which must not be zero.
  if (width <= 0 || height <= 0) {
    throw EInvalidGraphic("picture has an invalid size " + std::to_string(width) + "x" +
                          std::to_string(height));
  }
  // Compare without multiplying first: both factors may be near 2^31.
  if (width > kMaxPicturePixels || height > kMaxPicturePixels / width) {
    throw EPictureTooLarge("picture of " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels exceeds the limit of " + std::to_string(kMaxPicturePixels) +
                           " pixels");
  }
}

Raster MakeRasterToOverwrite(int width, int height) {
  CheckRasterSize(width, height);
  Raster raster;
  raster.width = width;
  raster.height = height;
  // Each factor is widened before the multiplication, so the product is never formed in int.
  raster.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return raster;
}

Raster MakeRaster(int width, int height) {
  Raster raster = MakeRasterToOverwrite(width, height);
  // Opaque alpha in every pixel agrees with hasAlpha, which is still false here.
  std::fill(raster.pixels.begin(), raster.pixels.end(), 0xFF000000u);
  return raster;
}

}  // namespace forms
