// TWICImage: a TIFF picture (.tif, .tiff).
#pragma once

#include "forms/graphics/Graphic.h"

namespace forms {

class TWICImage : public TRasterGraphic {
 public:
  std::unique_ptr<TGraphic> Clone() const override;

 protected:
  Raster Decode(std::span<const std::uint8_t> data) const override;
};

}  // namespace forms
