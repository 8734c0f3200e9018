// TIcon: a Windows icon (.ico); the largest, deepest entry is shown.
#pragma once

#include "forms/graphics/Graphic.h"

namespace forms {

class TIcon : public TRasterGraphic {
 public:
  std::unique_ptr<TGraphic> Clone() const override;
  // Checks the file's directory and chosen entry's header here, then decodes the entry's rows
  // on a helper thread into a raster of at most the cover size (JPEGDefaults.coverSize);
  // Width and Height stay the entry's own.
  void LoadFromFile(const std::string& fileName) override;

 protected:
  Raster Decode(std::span<const std::uint8_t> data) const override;
};

}  // namespace forms
