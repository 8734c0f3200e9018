// TWICImage: a TIFF picture (.tif, .tiff).
#pragma once

#include "forms/graphics/Graphic.h"

namespace forms {

class TWICImage : public TRasterGraphic {
 public:
  std::unique_ptr<TGraphic> Clone() const override;
  // Reads the file a piece at a time into a raster of at most the cover size
  // (JPEGDefaults.coverSize); Width and Height stay the picture's own.
  void LoadFromFile(const std::string& fileName) override;

 protected:
  Raster Decode(std::span<const std::uint8_t> data) const override;
};

}  // namespace forms
