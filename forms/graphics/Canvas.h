// TCanvas: the drawing surface a graphic draws itself on; each backend implements it.
#pragma once

#include "forms/Types.h"
#include "forms/graphics/Raster.h"

namespace forms {

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Draws the whole raster scaled to `dest`, without keeping proportions; pixels with alpha
  // blend over what is already there.
  virtual void StretchDraw(const TRect& dest, const Raster& raster) = 0;

  // Fills `rect` with a colour (system colours resolved by the backend).
  virtual void FillRect(const TRect& rect, TColor color) = 0;
};

}  // namespace forms
