// A canvas that draws nothing: for playing records only to check them or to count their cost.
#pragma once

#include "forms/graphics/Canvas.h"

namespace forms::metafile {

class NullCanvas : public TCanvas {
 public:
  void StretchDraw(const TRect&, const Raster&) override {}
  void FillRect(const TRect&, TColor) override {}
  void SetPen(const TCanvasPen&) override {}
  void SetBrush(const TCanvasBrush&) override {}
  void SetFont(const TCanvasFont&) override {}
  void SetBackground(bool, TColor) override {}
  void SetClipRect(const TRect&) override {}
  void Polyline(std::span<const TPoint>) override {}
  void PolyPolygon(std::span<const TPoint>, std::span<const int>, TFillMode) override {}
  void Rectangle(const TRect&) override {}
  void RoundRect(const TRect&, int, int) override {}
  void Ellipse(const TRect&) override {}
  void Arc(TArcShape, const TRect&, TPoint, TPoint) override {}
  void TextOut(TPoint, std::string_view, THorzTextAlign, TVertTextAlign) override {}
};

}  // namespace forms::metafile
