// TCanvas on a GDI device context.
#pragma once

#include <memory>
#include <unordered_map>

#include "forms/graphics/Canvas.h"
#include "forms/win32/Win32Backend.h"

namespace forms::win32 {

// The context's state is saved on construction and restored on destruction, so whatever a
// graphic selects (pen, brush, font, clip) ends with the canvas; the objects it made go
// with it.
class Win32Canvas : public TCanvas {
 public:
  explicit Win32Canvas(HDC dc);
  ~Win32Canvas() override;
  Win32Canvas(const Win32Canvas&) = delete;
  Win32Canvas& operator=(const Win32Canvas&) = delete;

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
  HDC dc_;
  int savedState_;
  GdiHandle<HPEN> pen_;
  BrushHandle brush_;
  // Pattern brushes made once per pattern raster (kept alive here, so its address names it):
  // a picture may select the same brush again and again.
  struct PatternBrush {
    std::shared_ptr<const Raster> pattern;
    BrushHandle brush;
  };
  std::unordered_map<const Raster*, PatternBrush> patterns_;
  FontHandle font_;
  TColor textColor_ = clBlack;
};

// A 32-bit top-down DIB section of the given size, and where its pixels are.
struct DibSection {
  BitmapHandle bitmap;
  std::uint32_t* pixels = nullptr;
};
DibSection CreateDibSection(int width, int height);

}  // namespace forms::win32
