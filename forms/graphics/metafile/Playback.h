// Drawing a metafile's shapes, text and bitmaps on a TCanvas through the device context.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/graphics/Canvas.h"
#include "forms/graphics/metafile/DeviceContext.h"
#include "forms/graphics/metafile/EmbeddedBitmap.h"
#include "forms/graphics/metafile/MetafileLimits.h"

namespace forms::metafile {

// Raster operations of the bitmap records that matter for what ends up on screen.
inline constexpr std::uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr std::uint32_t kRopSrcAnd = 0x008800C6;
inline constexpr std::uint32_t kRopSrcPaint = 0x00EE0086;
inline constexpr std::uint32_t kRopPatCopy = 0x00F00021;
inline constexpr std::uint32_t kRopBlackness = 0x00000042;
inline constexpr std::uint32_t kRopWhiteness = 0x00FF0062;
inline constexpr std::uint32_t kRopDstInvert = 0x00550009;
inline constexpr std::uint32_t kRopNop = 0x00AA0029;

// Text options of ExtTextOut.
inline constexpr std::uint32_t kEtoOpaque = 2;
inline constexpr std::uint32_t kEtoClipped = 4;

// A bitmap's source rectangle from a record's fields, clamped so that no edge overflows.
TRect SourceRect(double left, double top, double width, double height);

class Playback {
 public:
  // A playback that draws counts its drawing cost and stops past it; one that only checks
  // the records (on a canvas that draws nothing) decodes no bitmap.
  Playback(const MetafileDocument& document, TCanvas& canvas, const TRect& dest, bool draws);

  const MetafileDocument& Document() const { return document_; }
  DeviceContext& Dc() { return dc_; }
  DcState& State() { return dc_.State(); }
  WorkBudget& Budget() { return budget_; }

  void MoveTo(PointF p);
  void LineTo(PointF p);
  // `continues`: the first point is the current position, and inside a path the line
  // carries on the figure being drawn.
  void Polyline(std::span<const PointF> points, bool continues = false);
  void PolyPolygon(std::span<const PointF> points, std::span<const int> counts);
  void Rectangle(PointF a, PointF b);
  void RoundRect(PointF a, PointF b, PointF corner);
  void Ellipse(PointF a, PointF b);
  void Arc(TArcShape shape, PointF a, PointF b, PointF start, PointF end);
  // `box` is the ExtTextOut rectangle, filled first with ETO_OPAQUE and clipping with
  // ETO_CLIPPED.
  void Text(PointF at, const std::string& utf8, std::uint32_t options,
            std::optional<std::pair<PointF, PointF>> box);
  // A bitmap record: `source` (top-down pixels of `bitmap`) stretched onto the logical
  // rectangle at `at` of `size`; a negative size mirrors it.
  void Bitmap(PointF at, PointF size, const EmbeddedBitmap& bitmap, TRect source,
              std::uint32_t rop);
  // PatBlt and the bitmap records that take no bitmap.
  void PatternBlit(PointF at, PointF size, std::uint32_t rop);
  // One logical unit's square at `at`.
  void Pixel(PointF at, TColor color);
  void IntersectClip(PointF a, PointF b);
  // The same for a rectangle in page pixels (EMF regions), which no mapping applies to.
  void IntersectPageClip(PointF a, PointF b);
  void ResetClip() { State().clip = dest_; }
  // The bitmap in a record, its header read once per loaded picture and its pixels counted
  // against the budget at every use; null when the record's DIB is malformed (the record is
  // skipped).
  std::shared_ptr<const EmbeddedBitmap> Dib(std::size_t recordIndex,
                                            std::span<const std::uint8_t> dib,
                                            std::size_t pixelOffset = 0);
  // A pattern brush's raster, made once when the brush is created (a large pattern is shrunk
  // to kMaxPatternSide on a side); null when the record's DIB is malformed.
  std::shared_ptr<const Raster> Pattern(std::size_t recordIndex, std::span<const std::uint8_t> dib,
                                        std::size_t pixelOffset = 0);
  // Path brackets: between BeginPath and EndPath, lines and shapes make the path's figures
  // instead of drawing; the path is then filled, stroked or both.
  void BeginPath();
  void EndPath() { pathOpen_ = false; }
  void AbortPath();
  void CloseFigure();
  void DrawPath(bool stroke, bool fill);
  // Restores a state saved earlier, then the canvas follows it.
  void Restore(int which) { dc_.Restore(which); }

 private:
  TPoint Device(PointF p) const;
  std::vector<TPoint> Device(std::span<const PointF> points) const;
  TRect DeviceRect(PointF a, PointF b) const;
  double ScaleX() const;
  double ScaleY() const;
  void UsePen();
  void UseBrush();
  void UseShapeTools() {
    UsePen();
    UseBrush();
  }
  void UseBackground();
  void UseClip();
  void UseFont();
  void EllipseAsPolygon(PointF a, PointF b);
  // The drawing cost of what the canvas is about to do, charged before it does it: the
  // pixels a shape touches inside the clip, the outline's length times the pen's width.
  void ChargeShape(const TRect& box, double outline, std::size_t points);
  void ChargeOutline(const TRect& box, double length);
  void ChargeStroke(std::span<const TPoint> points, bool closed);
  void ChargeFill(const TRect& box);
  // A polygon's fill: its pixels and the rows its edges cross.
  void ChargePolygonFill(std::span<const TPoint> points, std::span<const int> counts);
  std::int64_t ClippedArea(TRect box) const;
  // Adds device points to the path; true when a path bracket took them.
  bool AddToPath(std::vector<TPoint> points, bool closed, bool continues);

  const MetafileDocument& document_;
  TCanvas& canvas_;
  TRect dest_;
  DeviceContext dc_;
  WorkBudget budget_;
  // Bitmaps of records a checking playback never saw (a document played without one).
  std::unordered_map<std::size_t, std::shared_ptr<const EmbeddedBitmap>> bitmaps_;
  // What the canvas was last given, so it is told only about changes.
  std::optional<TCanvasPen> pen_;
  std::optional<TCanvasBrush> brush_;
  std::optional<TCanvasFont> font_;
  std::optional<std::pair<bool, TColor>> background_;
  std::optional<TRect> clip_;
  // The path, in device pixels as the system keeps it: figures one after another.
  struct Path {
    std::vector<TPoint> points;
    std::vector<int> counts;
    std::vector<bool> closed;
    bool figureOpen = false;  // the last figure can still be carried on
  };
  Path path_;
  bool pathOpen_ = false;
};

}  // namespace forms::metafile
