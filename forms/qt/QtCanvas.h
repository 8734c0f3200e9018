// TCanvas on a QPainter.
#pragma once

#include <QPainter>

#include "forms/graphics/Canvas.h"

namespace forms::qt {

class QtCanvas : public TCanvas {
 public:
  explicit QtCanvas(QPainter& painter) : painter_(painter) {}
  void StretchDraw(const TRect& dest, const Raster& raster) override;
  void FillRect(const TRect& rect, TColor color) override;

 private:
  QPainter& painter_;
};

}  // namespace forms::qt
