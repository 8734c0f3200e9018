// A TCanvas that draws nothing and logs every call as a line of text, for tests of players.
#pragma once

#include <string>
#include <vector>

#include "forms/graphics/Canvas.h"

namespace forms::test {

// Lines look like "Rectangle 0,0,10,10", "Polyline 0,0 5,5", "Text 3,4 'hi' Left Top";
// state calls log "Pen", "Brush", "Font", "Background" and "Clip" lines. The state last
// set is kept for tests that look at it.
class RecordingCanvas : public TCanvas {
 public:
  void StretchDraw(const TRect& dest, const Raster& raster) override;
  void FillRect(const TRect& rect, TColor color) override;
  void SetPen(const TCanvasPen& pen) override;
  void SetBrush(const TCanvasBrush& brush) override;
  void SetFont(const TCanvasFont& font) override;
  void SetBackground(bool opaque, TColor color) override;
  void SetClipRect(const TRect& rect) override;
  void Polyline(std::span<const TPoint> points) override;
  void PolyPolygon(std::span<const TPoint> points, std::span<const int> counts,
                   TFillMode mode) override;
  void Rectangle(const TRect& rect) override;
  void RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) override;
  void Ellipse(const TRect& rect) override;
  void Arc(TArcShape shape, const TRect& box, TPoint start, TPoint end) override;
  void TextOut(TPoint at, std::string_view text, THorzTextAlign horz, TVertTextAlign vert) override;

  // The logged lines that draw something (state calls left out).
  std::vector<std::string> Drawing() const;

  std::vector<std::string> log;
  TCanvasPen pen;
  TCanvasBrush brush;
  TCanvasFont font;
  TRect clip;
  Raster lastRaster;  // the raster of the last StretchDraw
  // The pen, brush and font when each drawing line was logged, in the same order.
  std::vector<TCanvasPen> pens;
  std::vector<TCanvasBrush> brushes;
  std::vector<TCanvasFont> fonts;

 private:
  void Draw(std::string line);
};

std::string ToString(const TRect& rect);

}  // namespace forms::test
