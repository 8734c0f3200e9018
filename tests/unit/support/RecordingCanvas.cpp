// A TCanvas that logs every call as a line of text.
#include "support/RecordingCanvas.h"

namespace forms::test {
namespace {

// Turns each canvas call into a line of `log`. Drawing methods format their arguments and pass the
// line to Draw, which also stores the current pen, brush and font; state setters write to the log
// themselves and store no such copies. Drawing() later filters the state lines out by their
// prefix, so a new method's line must start with a listed prefix exactly when it bypasses Draw.
std::string ToString(TPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string Points(std::span<const TPoint> points) {
  std::string out;
  for (const TPoint& p : points) {
    out += ' ';
    out += ToString(p);
  }
  return out;
}

// `rfind(prefix, 0)` matches only at the start of the line, so drawn text such as 'Pen' does not
// count: its line begins with "Text".
bool IsState(const std::string& line) {
  for (const char* prefix : {"Pen", "Brush", "Font", "Background", "Clip"}) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::string ToString(const TRect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// Adds one entry to each of the four lists, so `pens[i]` belongs to `Drawing()[i]`, not to
// `log[i]`. After SetPen, Rectangle, SetPen, Ellipse the log has four lines and `pens` two, and
// `pens[1]` is the pen of the ellipse.
void RecordingCanvas::Draw(std::string line) {
  log.push_back(std::move(line));
  pens.push_back(pen);
  brushes.push_back(brush);
  fonts.push_back(font);
}

void RecordingCanvas::StretchDraw(const TRect& dest, const Raster& raster) {
  // The line gives only the raster's size, so the raster itself is kept for tests that compare
  // pixels.
  lastRaster = raster;
  Draw("StretchDraw " + ToString(dest) + " " + std::to_string(raster.width) + "x" +
       std::to_string(raster.height));
}

void RecordingCanvas::FillRect(const TRect& rect, TColor color) {
  Draw("FillRect " + ToString(rect) + " " + std::to_string(color));
}

void RecordingCanvas::SetPen(const TCanvasPen& value) {
  pen = value;
  log.push_back("Pen");
}

void RecordingCanvas::SetBrush(const TCanvasBrush& value) {
  brush = value;
  log.push_back("Brush");
}

void RecordingCanvas::SetFont(const TCanvasFont& value) {
  font = value;
  log.push_back("Font");
}

void RecordingCanvas::SetBackground(bool opaque, TColor color) {
  // No member keeps the background, so its values go into the line; an opaque one of colour 255
  // logs "Background 1 255".
  log.push_back("Background " + std::to_string(opaque) + " " + std::to_string(color));
}

void RecordingCanvas::SetClipRect(const TRect& rect) {
  clip = rect;
  log.push_back("Clip " + ToString(rect));
}

void RecordingCanvas::Polyline(std::span<const TPoint> points) {
  Draw("Polyline" + Points(points));
}

// Counts come first, then the mode, then the points of all polygons in one run: one triangle gives
// "PolyPolygon 3 Winding: 0,0 5,0 0,5". The counts are not compared with the number of points.
void RecordingCanvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts,
                                  TFillMode mode) {
  std::string line = "PolyPolygon";
  for (int count : counts) {
    line += ' ';
    line += std::to_string(count);
  }
  line += mode == TFillMode::Winding ? " Winding:" : " Alternate:";
  Draw(line + Points(points));
}

void RecordingCanvas::Rectangle(const TRect& rect) { Draw("Rectangle " + ToString(rect)); }

void RecordingCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) {
  Draw("RoundRect " + ToString(rect) + " " + std::to_string(cornerWidth) + "x" +
       std::to_string(cornerHeight));
}

void RecordingCanvas::Ellipse(const TRect& rect) { Draw("Ellipse " + ToString(rect)); }

void RecordingCanvas::Arc(TArcShape shape, const TRect& box, TPoint start, TPoint end) {
  const char* name = shape == TArcShape::Arc ? "Arc" : shape == TArcShape::Chord ? "Chord" : "Pie";
  Draw(std::string(name) + " " + ToString(box) + " " + ToString(start) + " " + ToString(end));
}

void RecordingCanvas::TextOut(TPoint at, std::string_view text, THorzTextAlign horz,
                              TVertTextAlign vert) {
  const char* h = horz == THorzTextAlign::Left     ? "Left"
                  : horz == THorzTextAlign::Center ? "Center"
                                                   : "Right";
  const char* v = vert == TVertTextAlign::Top        ? "Top"
                  : vert == TVertTextAlign::Baseline ? "Baseline"
                                                     : "Bottom";
  Draw("Text " + ToString(at) + " '" + std::string(text) + "' " + h + " " + v);
}

std::vector<std::string> RecordingCanvas::Drawing() const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    if (!IsState(line)) out.push_back(line);
  }
  return out;
}

}  // namespace forms::test
