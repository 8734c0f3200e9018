// TCanvas on a QPainter.
#include "forms/qt/QtCanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <vector>

#include "forms/graphics/PolygonSpans.h"
#include "forms/qt/QtBackend.h"

namespace forms::qt {
namespace {

QImage ToQImage(const Raster& raster) {
  // The raster's pixels are 0xAARRGGBB words: Qt's 32-bit formats take them as they are.
  return QImage(reinterpret_cast<const uchar*>(raster.pixels.data()), raster.width, raster.height,
                raster.width * 4, raster.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

Qt::PenStyle ToQPenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::Dash:
      return Qt::DashLine;
    case TPenStyle::Dot:
      return Qt::DotLine;
    case TPenStyle::DashDot:
      return Qt::DashDotLine;
    case TPenStyle::DashDotDot:
      return Qt::DashDotDotLine;
    case TPenStyle::Clear:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

Qt::BrushStyle ToQBrushStyle(TBrushStyle style) {
  switch (style) {
    case TBrushStyle::Clear:
      return Qt::NoBrush;
    case TBrushStyle::Horizontal:
      return Qt::HorPattern;
    case TBrushStyle::Vertical:
      return Qt::VerPattern;
    case TBrushStyle::FDiagonal:
      return Qt::FDiagPattern;
    case TBrushStyle::BDiagonal:
      return Qt::BDiagPattern;
    case TBrushStyle::Cross:
      return Qt::CrossPattern;
    case TBrushStyle::DiagCross:
      return Qt::DiagCrossPattern;
    default:
      return Qt::SolidPattern;
  }
}

// Polygons with more edges than this are filled run by run (ScanPolygons): Qt's own fill keeps
// each row's crossings in a list it searches from the start, so its time grows with the square
// of the edges crossing a row (a zigzag of a thousand edges over a screen takes a second, one of
// 65,535 edges minutes).
constexpr std::size_t kMostEdgesForQtFill = 32;

QPainterPath PathOf(std::span<const TPoint> points, std::span<const int> counts, TFillMode mode) {
  QPainterPath path;
  path.setFillRule(mode == TFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
  std::size_t start = 0;
  for (int count : counts) {
    const auto n = static_cast<std::size_t>(count);
    if (start + n > points.size()) break;
    QPolygon polygon;
    for (std::size_t i = start; i < start + n; ++i) polygon << QPoint(points[i].x, points[i].y);
    path.addPolygon(polygon);
    path.closeSubpath();
    start += n;
  }
  return path;
}

std::vector<QPoint> ToQPoints(std::span<const TPoint> points) {
  std::vector<QPoint> out;
  out.reserve(points.size());
  for (const TPoint& p : points) out.emplace_back(p.x, p.y);
  return out;
}

// The angle Qt's arcs take (degrees, counter-clockwise on screen, measured on the circle the
// ellipse is stretched from) for the ray from the centre of `box` towards `p`.
double ArcAngle(const QRectF& box, TPoint p) {
  const double rx = std::max(box.width() / 2, 0.5), ry = std::max(box.height() / 2, 0.5);
  const QPointF c = box.center();
  return std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx) * 180 / std::numbers::pi;
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter) { painter_.save(); }

QtCanvas::~QtCanvas() { painter_.restore(); }

void QtCanvas::StretchDraw(const TRect& dest, const Raster& raster) {
  if (raster.Empty()) return;
  const QImage image = ToQImage(raster);
  // Shrinking averages pixels, so photos stay smooth; enlarging repeats them, so a small
  // picture keeps crisp, true colours (as the system's stretching does).
  const QRectF target = painter_.transform().mapRect(QRectF(ToQRect(dest)));
  const bool shrinking = target.width() < raster.width || target.height() < raster.height;
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, shrinking);
  painter_.drawImage(ToQRect(dest), image);
}

void QtCanvas::FillRect(const TRect& rect, TColor color) {
  painter_.fillRect(ToQRect(rect), ToQColor(color));
}

void QtCanvas::SetPen(const TCanvasPen& pen) {
  QPen qpen(ToQColor(pen.color), pen.width, ToQPenStyle(pen.style));
  // Wide lines end and join round, as the system's geometric pens do by default.
  qpen.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::FlatCap);
  qpen.setJoinStyle(pen.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  painter_.setPen(qpen);
}

void QtCanvas::SetBrush(const TCanvasBrush& brush) {
  if (brush.style == TBrushStyle::Pattern && brush.pattern && !brush.pattern->Empty()) {
    auto made = patterns_.find(brush.pattern.get());
    if (made == patterns_.end()) {
      made = patterns_
                 .emplace(brush.pattern.get(),
                          PatternBrush{brush.pattern, QBrush(ToQImage(*brush.pattern))})
                 .first;
    }
    painter_.setBrush(made->second.brush);
  } else {
    painter_.setBrush(QBrush(ToQColor(brush.color), ToQBrushStyle(brush.style)));
  }
}

void QtCanvas::SetFont(const TCanvasFont& font) {
  // Resolved here, once per font: finding a face and its metrics costs far more than a line
  // of text drawn with it.
  font_ = font;
  QFont qfont = painter_.font();
  if (!font.face.empty()) qfont.setFamily(QString::fromUtf8(font.face.data(), font.face.size()));
  qfont.setPixelSize(std::max(1, std::abs(font.height)));
  if (font.height > 0) {
    // A positive height is the cell's: ascent plus descent.
    const QFontMetricsF cell(qfont);
    const double scale = font.height / std::max(cell.ascent() + cell.descent(), 1.0);
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.height * scale))));
  }
  qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  qfont_ = qfont;
  metrics_.emplace(qfont_);
}

void QtCanvas::SetBackground(bool opaque, TColor color) {
  painter_.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(ToQColor(color));
}

void QtCanvas::SetClipRect(const TRect& rect) { painter_.setClipRect(ToQRect(rect)); }

bool QtCanvas::PenIsWide() const {
  const QPen& pen = painter_.pen();
  return pen.style() != Qt::NoPen && pen.widthF() > 1;
}

// A thin line is drawn pixel by pixel, at a cost that follows its length. A wide one is drawn
// a segment at a time, each with round ends: Qt makes a whole line into one outline and fills
// it, and the outline of a long line of short steps crosses each row thousands of times
// (minutes and gigabytes for a megabyte of steps). An opaque line looks the same either way;
// a dashed one carries its pattern on from segment to segment.
void QtCanvas::Stroke(std::span<const TPoint> points) {
  if (!PenIsWide() || points.size() < 2) {
    const auto qpoints = ToQPoints(points);
    painter_.drawPolyline(qpoints.data(), static_cast<int>(qpoints.size()));
    return;
  }
  QPen pen = painter_.pen();
  const bool dashed = pen.style() != Qt::SolidLine;
  const double width = pen.widthF();
  double travelled = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const QPoint a(points[i].x, points[i].y), b(points[i + 1].x, points[i + 1].y);
    if (dashed) {
      pen.setDashOffset(travelled / width);
      painter_.setPen(pen);
    }
    painter_.drawLine(a, b);
    travelled += std::hypot(double(b.x() - a.x()), double(b.y() - a.y()));
  }
  if (dashed) {
    pen.setDashOffset(0);
    painter_.setPen(pen);
  }
}

// The polygons' inside alone, by Qt's own fill: the pen is left out.
void QtCanvas::FillPath(std::span<const TPoint> points, std::span<const int> counts,
                        TFillMode mode) {
  const QPen pen = painter_.pen();
  painter_.setPen(Qt::NoPen);
  painter_.drawPath(PathOf(points, counts, mode));
  painter_.setPen(pen);
}

void QtCanvas::FillRuns(std::span<const TPoint> points, std::span<const int> counts,
                        TFillMode mode) {
  const QTransform transform = painter_.worldTransform();
  if (transform.type() > QTransform::TxScale) {
    FillPath(points, counts, mode);
    return;
  }
  // In device pixels, where the runs are filled.
  std::vector<TPoint> device;
  device.reserve(points.size());
  for (const TPoint& p : points) {
    const QPointF d = transform.map(QPointF(p.x, p.y));
    device.push_back({static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))});
  }
  QRect bounds(0, 0, painter_.device()->width(), painter_.device()->height());
  if (painter_.hasClipping()) {
    bounds &= transform.mapRect(painter_.clipBoundingRect()).toAlignedRect();
  }
  const QBrush brush = painter_.brush();
  painter_.save();
  painter_.resetTransform();
  ScanPolygons(device, counts, mode,
               {bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1},
               [&](int y, int left, int right) {
                 painter_.fillRect(QRect(left, y, right - left, 1), brush);
               });
  painter_.restore();
}

void QtCanvas::Polyline(std::span<const TPoint> points) { Stroke(points); }

void QtCanvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts,
                           TFillMode mode) {
  const bool manyEdges = points.size() > kMostEdgesForQtFill;
  if (!manyEdges && !PenIsWide()) {
    painter_.drawPath(PathOf(points, counts, mode));
    return;
  }
  // The fill, then the outline over it, as Qt would draw them.
  if (painter_.brush().style() != Qt::NoBrush) {
    if (manyEdges) {
      FillRuns(points, counts, mode);
    } else {
      FillPath(points, counts, mode);
    }
  }
  if (painter_.pen().style() == Qt::NoPen) return;
  std::size_t start = 0;
  std::vector<TPoint> figure;
  for (int count : counts) {
    const auto n = static_cast<std::size_t>(count);
    if (start + n > points.size()) break;
    figure.assign(points.begin() + static_cast<std::ptrdiff_t>(start),
                  points.begin() + static_cast<std::ptrdiff_t>(start + n));
    if (!figure.empty()) figure.push_back(figure.front());
    Stroke(figure);
    start += n;
  }
}

QRect QtCanvas::ShapeRect(const TRect& rect) const {
  // A stroked Qt rectangle covers one pixel more than its size; a filled one does not.
  const int shrink = painter_.pen().style() == Qt::NoPen ? 0 : 1;
  return QRect(rect.left, rect.top, std::max(rect.Width() - shrink, 0),
               std::max(rect.Height() - shrink, 0));
}

void QtCanvas::Rectangle(const TRect& rect) { painter_.drawRect(ShapeRect(rect)); }

void QtCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) {
  painter_.drawRoundedRect(ShapeRect(rect), cornerWidth / 2.0, cornerHeight / 2.0);
}

void QtCanvas::Ellipse(const TRect& rect) { painter_.drawEllipse(ShapeRect(rect)); }

void QtCanvas::Arc(TArcShape shape, const TRect& box, TPoint start, TPoint end) {
  const QRect rect = ShapeRect(box);
  const double from = ArcAngle(rect, start);
  double span = ArcAngle(rect, end) - from;
  if (span <= 0) span += 360;  // equal rays make the whole ellipse
  const int a = static_cast<int>(std::lround(from * 16));
  const int s = static_cast<int>(std::lround(span * 16));
  switch (shape) {
    case TArcShape::Arc:
      painter_.drawArc(rect, a, s);
      break;
    case TArcShape::Chord:
      painter_.drawChord(rect, a, s);
      break;
    case TArcShape::Pie:
      painter_.drawPie(rect, a, s);
      break;
  }
}

void QtCanvas::TextOut(TPoint at, std::string_view text, THorzTextAlign horz, TVertTextAlign vert) {
  if (!metrics_) SetFont(font_);
  const QFontMetricsF& metrics = *metrics_;
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const double width = metrics.horizontalAdvance(string);
  const double x = horz == THorzTextAlign::Left     ? 0
                   : horz == THorzTextAlign::Center ? -width / 2
                                                    : -width;
  const double y = vert == TVertTextAlign::Top      ? metrics.ascent()
                   : vert == TVertTextAlign::Bottom ? -metrics.descent()
                                                    : 0;
  painter_.save();
  painter_.translate(at.x, at.y);
  painter_.rotate(-font_.escapement / 10.0);
  painter_.scale(font_.stretch, 1);
  if (painter_.backgroundMode() == Qt::OpaqueMode) {
    painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()),
                      painter_.background());
  }
  painter_.setFont(qfont_);
  painter_.setPen(ToQColor(font_.color));
  painter_.drawText(QPointF(x, y), string);
  painter_.restore();
}

}  // namespace forms::qt
