// TCanvas on a QPainter.
#pragma once

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <optional>
#include <unordered_map>

#include "forms/graphics/Canvas.h"

namespace forms::qt {

// The painter's state is saved on construction and restored on destruction, so whatever a
// graphic sets (pen, brush, clip) ends with the canvas.
class QtCanvas : public TCanvas {
 public:
  explicit QtCanvas(QPainter& painter);
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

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

 private:
  bool PenIsWide() const;
  // A line or a polygon's outline with the pen.
  void Stroke(std::span<const TPoint> points);
  // A polygon's fill with the brush, by Qt's own fill.
  void FillPath(std::span<const TPoint> points, std::span<const int> counts, TFillMode mode);
  // A polygon's fill with the brush, run by run in device pixels.
  void FillRuns(std::span<const TPoint> points, std::span<const int> counts, TFillMode mode);
  // The rectangle Qt draws for a shape whose right and bottom edges are exclusive.
  QRect ShapeRect(const TRect& rect) const;

  QPainter& painter_;
  TCanvasFont font_;
  QFont qfont_;
  std::optional<QFontMetricsF> metrics_;
  // Pattern brushes made once per pattern raster (kept alive here, as the brush reads its
  // pixels): a picture may select the same brush again and again.
  struct PatternBrush {
    std::shared_ptr<const Raster> pattern;
    QBrush brush;
  };
  std::unordered_map<const Raster*, PatternBrush> patterns_;
};

}  // namespace forms::qt
