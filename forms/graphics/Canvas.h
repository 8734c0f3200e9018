// TCanvas: the drawing surface a graphic draws itself on; each backend implements it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forms/Types.h"
#include "forms/graphics/Raster.h"

namespace forms {

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };

// How lines are drawn. A width of 0 or 1 is a one-pixel line.
struct TCanvasPen {
  TPenStyle style = TPenStyle::Solid;
  int width = 1;
  TColor color = clBlack;
  friend bool operator==(const TCanvasPen&, const TCanvasPen&) = default;
};

enum class TBrushStyle {
  Solid,
  Clear,
  Horizontal,
  Vertical,
  FDiagonal,  // "\\\\"
  BDiagonal,  // "////"
  Cross,
  DiagCross,
  Pattern,  // the brush's pattern raster, repeated
};

// How shapes are filled. Hatch lines take the brush colour; the gaps between them show the
// background colour when the background is opaque.
struct TCanvasBrush {
  TBrushStyle style = TBrushStyle::Solid;
  TColor color = clWhite;
  std::shared_ptr<const Raster> pattern;  // for TBrushStyle::Pattern
  friend bool operator==(const TCanvasBrush&, const TCanvasBrush&) = default;
};

// A font as the Windows graphics interface describes one, in device pixels: a negative
// height is the character (em) height, a positive one the whole cell's height.
struct TCanvasFont {
  std::string face;
  int height = -12;
  int weight = 400;  // 100..900; 700 is bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int escapement = 0;    // baseline angle in tenths of a degree, counter-clockwise
  double stretch = 1.0;  // horizontal scale of the glyphs, for pictures stretched unevenly
  TColor color = clBlack;
  friend bool operator==(const TCanvasFont&, const TCanvasFont&) = default;
};

enum class TFillMode { Alternate, Winding };
enum class TArcShape { Arc, Chord, Pie };
enum class THorzTextAlign { Left, Center, Right };
enum class TVertTextAlign { Top, Baseline, Bottom };

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Draws the whole raster scaled to `dest`, without keeping proportions; pixels with alpha
  // blend over what is already there.
  virtual void StretchDraw(const TRect& dest, const Raster& raster) = 0;

  // Fills `rect` with a colour (system colours resolved by the backend).
  virtual void FillRect(const TRect& rect, TColor color) = 0;

  // Drawing state used by the shape and text calls below.
  virtual void SetPen(const TCanvasPen& pen) = 0;
  virtual void SetBrush(const TCanvasBrush& brush) = 0;
  virtual void SetFont(const TCanvasFont& font) = 0;
  // An opaque background fills the gaps of hatches, dashed lines and behind text.
  virtual void SetBackground(bool opaque, TColor color) = 0;
  // Nothing is drawn outside `rect` until the next call.
  virtual void SetClipRect(const TRect& rect) = 0;

  // Shapes are outlined with the pen and filled with the brush; a rectangle's right and
  // bottom edges are exclusive, as in the Windows graphics interface.
  virtual void Polyline(std::span<const TPoint> points) = 0;
  // Several closed outlines filled as one shape; `counts` splits `points` into them.
  virtual void PolyPolygon(std::span<const TPoint> points, std::span<const int> counts,
                           TFillMode mode) = 0;
  virtual void Rectangle(const TRect& rect) = 0;
  virtual void RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) = 0;
  virtual void Ellipse(const TRect& rect) = 0;
  // A part of the ellipse in `box`, counter-clockwise on screen from the ray towards
  // `start` to the ray towards `end`; a chord closes it with a line, a pie with two radii.
  virtual void Arc(TArcShape shape, const TRect& box, TPoint start, TPoint end) = 0;

  // Text in UTF-8 with the current font, placed by its alignment relative to `at`.
  virtual void TextOut(TPoint at, std::string_view text, THorzTextAlign horz,
                       TVertTextAlign vert) = 0;

  // True once what is being drawn is no longer wanted (its window is going away): a long
  // drawing may stop early. Asked now and then, from the thread that draws.
  virtual bool Cancelled() const { return false; }
};

}  // namespace forms
