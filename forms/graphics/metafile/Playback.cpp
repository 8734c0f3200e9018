// Shapes, text and bitmaps in logical units, turned into device pixels for the canvas.
#include "forms/graphics/metafile/Playback.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>

#include "forms/Exceptions.h"
#include "forms/graphics/PolygonSpans.h"

namespace forms::metafile {
namespace {

// Far outside any screen, yet safe to add and subtract in int.
constexpr double kCoordinateLimit = 1 << 24;

int ToDevice(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The weights below were measured with Qt's raster engine (bench/MetafileBench.cpp), so that
// no kind of record draws much slower than its charge: a unit is about a nanosecond there.
// What the canvas costs to be asked for anything, and each point it is given.
constexpr std::int64_t kCallCost = 2048;
constexpr std::int64_t kPointCost = 16;
// A fill with hatches or a pattern costs more per pixel than a solid one.
constexpr std::int64_t kTexturedFillFactor = 4;
// A one-pixel line is drawn pixel by pixel: each costs several of a fill's.
constexpr std::int64_t kLinePixelCost = 6;
// A wide line is drawn a segment at a time, each made into a shape with round ends and
// filled: a segment costs a call and its pixels, its length times the pen's width and the
// square of the width its ends and joins cover, as far as the clip lets them show.
constexpr std::int64_t kWideSegmentCost = 2048;
// A filled polygon also costs each row its edges cross: the crossings are found and sorted
// row by row (with a polygon of thousands of edges, far more than its pixels).
constexpr std::int64_t kEdgeRowCost = 24;
constexpr std::int64_t kEdgeRowSortCost = 2;
// Each character is laid out and placed before its pixels are drawn.
constexpr std::int64_t kGlyphCost = 4096;
constexpr std::int64_t kGlyphAreaFactor = 6;
// Bitmaps of up to this many pixels are decoded whole and stretched by the canvas; larger
// ones are sampled at the size they are drawn at.
constexpr std::int64_t kMaxWholeBitmapPixels = std::int64_t{1} << 22;
// The longest side of a pattern brush's raster; a larger pattern is shrunk to it (a pattern is
// a tile repeated over a shape: a real one is a few pixels, at most a small picture).
constexpr int kMaxPatternSide = 512;

std::int64_t Area(const TRect& r) { return std::int64_t{r.Width()} * r.Height(); }

// The smallest rectangle holding every point's pixel.
TRect Bounds(std::span<const TPoint> points) {
  if (points.empty()) return {};
  TRect box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (const TPoint& p : points) {
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
           std::max(box.bottom, p.y + 1)};
  }
  return box;
}

// SRCAND and SRCPAINT keep only the pixels that change what they are combined with (the mask
// idiom of old pictures).
void MaskForRop(Raster& raster, std::uint32_t rop) {
  if (rop != kRopSrcAnd && rop != kRopSrcPaint) return;
  for (std::uint32_t& pixel : raster.pixels) {
    const std::uint32_t rgb = pixel & 0x00FFFFFF;
    if ((rop == kRopSrcAnd && rgb == 0x00FFFFFF) || (rop == kRopSrcPaint && rgb == 0)) {
      pixel = rgb;  // alpha 0
      raster.hasAlpha = true;
    }
  }
}

// The part of `raster` inside `source`, mirrored as asked.
Raster PrepareBitmap(const Raster& raster, const TRect& source, bool flipX, bool flipY,
                     std::uint32_t rop) {
  Raster out = MakeRaster(source.Width(), source.Height());
  out.hasAlpha = raster.hasAlpha;
  for (int y = 0; y < out.height; ++y) {
    const int sy = source.top + (flipY ? out.height - 1 - y : y);
    for (int x = 0; x < out.width; ++x) {
      const int sx = source.left + (flipX ? out.width - 1 - x : x);
      out.At(x, y) = raster.At(sx, sy);
    }
  }
  MaskForRop(out, rop);
  return out;
}

}  // namespace

TRect SourceRect(double left, double top, double width, double height) {
  return {ToDevice(left), ToDevice(top), ToDevice(left + width), ToDevice(top + height)};
}

Playback::Playback(const MetafileDocument& document, TCanvas& canvas, const TRect& dest, bool draws)
    : document_(document), canvas_(canvas), dest_(dest), dc_(document, dest), budget_(draws) {}

std::int64_t Playback::ClippedArea(TRect box) const {
  return Area(Intersect(box, dc_.State().clip));
}

void Playback::ChargeFill(const TRect& box) {
  const TBrushStyle style = State().brush.style;
  if (style == TBrushStyle::Clear) return;
  budget_.Charge(ClippedArea(box) * (style == TBrushStyle::Solid ? 1 : kTexturedFillFactor));
}

void Playback::ChargeShape(const TRect& box, double outline, std::size_t points) {
  budget_.Charge(kCallCost + kPointCost * static_cast<std::int64_t>(points));
  ChargeOutline(box, outline);
}

void Playback::ChargeOutline(const TRect& box, double length) {
  if (!pen_ || pen_->style == TPenStyle::Clear) return;
  const std::int64_t width = std::max(pen_->width, 1);
  if (width == 1) {
    // Every pixel of a thin line is drawn, however often it is drawn over.
    budget_.Charge(static_cast<std::int64_t>(std::min(length * (kLinePixelCost + 1), 1e15)));
    return;
  }
  const double pixels = length * static_cast<double>(width) + static_cast<double>(width) * width;
  const int grow = static_cast<int>(std::min<std::int64_t>(width / 2 + 1, 1 << 20));
  const TRect grown{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  budget_.Charge(kWideSegmentCost + static_cast<std::int64_t>(std::min(
                                        pixels, static_cast<double>(ClippedArea(grown)))));
}

void Playback::ChargeStroke(std::span<const TPoint> points, bool closed) {
  if (points.empty()) return;
  budget_.Charge(kCallCost + kPointCost * static_cast<std::int64_t>(points.size()));
  // Segment by segment: a wide pen's segments are drawn one by one, and every one is filled
  // wherever the line turns back over itself.
  for (std::size_t i = 0; i + 1 < points.size() || (closed && i + 1 == points.size()); ++i) {
    const TPoint& p = points[i];
    const TPoint& next = points[(i + 1) % points.size()];
    ChargeOutline({std::min(p.x, next.x), std::min(p.y, next.y), std::max(p.x, next.x) + 1,
                   std::max(p.y, next.y) + 1},
                  std::hypot(static_cast<double>(next.x) - p.x, static_cast<double>(next.y) - p.y));
  }
}

void Playback::ChargePolygonFill(std::span<const TPoint> points, std::span<const int> counts) {
  if (State().brush.style == TBrushStyle::Clear) return;
  ChargeFill(Bounds(points));
  const auto edges = static_cast<std::int64_t>(points.size());
  const std::int64_t perRow = kEdgeRowCost + kEdgeRowSortCost * std::bit_width(
                                                 static_cast<std::uint64_t>(edges));
  budget_.Charge(EdgeRows(points, counts, State().clip) * perRow);
}

TPoint Playback::Device(PointF p) const {
  const PointF d = dc_.Transform().Apply(p);
  return {ToDevice(d.x), ToDevice(d.y)};
}

std::vector<TPoint> Playback::Device(std::span<const PointF> points) const {
  const Affine t = dc_.Transform();
  std::vector<TPoint> out;
  out.reserve(points.size());
  for (const PointF& p : points) {
    const PointF d = t.Apply(p);
    out.push_back({ToDevice(d.x), ToDevice(d.y)});
  }
  return out;
}

TRect Playback::DeviceRect(PointF a, PointF b) const {
  const TPoint p = Device(a), q = Device(b);
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

double Playback::ScaleX() const {
  const Affine t = dc_.Transform();
  return std::hypot(t.m11, t.m12);
}

double Playback::ScaleY() const {
  const Affine t = dc_.Transform();
  return std::hypot(t.m21, t.m22);
}

void Playback::UsePen() {
  const GdiPen& pen = State().pen;
  TCanvasPen wanted;
  wanted.color = pen.color;
  wanted.style = pen.style;
  const double width = pen.width * ScaleX();
  wanted.width = std::max(1, ToDevice(std::min(width, 4.0 * (dest_.Width() + dest_.Height()))));
  // The system draws a wide cosmetic pen solid whatever its style says.
  if (!pen.geometric && pen.width > 1 && pen.style != TPenStyle::Clear) {
    wanted.style = TPenStyle::Solid;
  }
  if (pen_ != wanted) canvas_.SetPen(*(pen_ = wanted));
}

void Playback::UseBrush() {
  const GdiBrush& brush = State().brush;
  TCanvasBrush wanted{brush.style, brush.color, brush.pattern};
  if (wanted.style == TBrushStyle::Pattern && !wanted.pattern) wanted.style = TBrushStyle::Solid;
  if (brush_ != wanted) canvas_.SetBrush(*(brush_ = wanted));
}

void Playback::UseBackground() {
  const std::pair<bool, TColor> wanted{State().bkOpaque, State().bkColor};
  if (background_ != wanted) {
    background_ = wanted;
    canvas_.SetBackground(wanted.first, wanted.second);
  }
}

void Playback::UseClip() {
  if (clip_ != State().clip) canvas_.SetClipRect(*(clip_ = State().clip));
}

void Playback::UseFont() {
  const GdiFont& font = State().font;
  TCanvasFont wanted;
  wanted.face = font.face;
  const double sy = ScaleY(), sx = ScaleX();
  const double height = font.height == 0 ? -12 : font.height * sy;
  wanted.height = std::clamp(ToDevice(height), -(1 << 14), 1 << 14);
  if (wanted.height == 0) wanted.height = height < 0 ? -1 : 1;
  wanted.weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
  wanted.italic = font.italic;
  wanted.underline = font.underline;
  wanted.strikeOut = font.strikeOut;
  wanted.escapement = font.escapement % 3600;
  if (sx > 0 && sy > 0 && font.height != 0) wanted.stretch = std::clamp(sx / sy, 0.01, 100.0);
  wanted.color = State().textColor;
  if (font_ != wanted) canvas_.SetFont(*(font_ = wanted));
}

void Playback::MoveTo(PointF p) {
  State().position = p;
  path_.figureOpen = false;
}

void Playback::LineTo(PointF p) {
  const PointF line[] = {State().position, p};
  Polyline(line, true);
  State().position = p;
}

void Playback::Polyline(std::span<const PointF> points, bool continues) {
  budget_.Spend(1 + static_cast<std::int64_t>(points.size()));
  if (pathOpen_) {
    AddToPath(Device(points), false, continues);
    return;
  }
  if (points.size() < 2) return;
  UsePen();
  UseBackground();
  UseClip();
  const auto device = Device(points);
  ChargeStroke(device, false);
  canvas_.Polyline(device);
}

void Playback::PolyPolygon(std::span<const PointF> points, std::span<const int> counts) {
  budget_.Spend(1 + static_cast<std::int64_t>(points.size() + counts.size()));
  const auto total = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  if (total != static_cast<std::int64_t>(points.size())) {
    throw EInvalidGraphic("metafile polygon counts do not match its points");
  }
  if (points.empty()) return;
  if (pathOpen_) {
    const auto device = Device(points);
    std::size_t start = 0;
    for (int count : counts) {
      const auto first = device.begin() + static_cast<std::ptrdiff_t>(start);
      AddToPath({first, first + count}, true, false);
      start += static_cast<std::size_t>(count);
    }
    return;
  }
  UseShapeTools();
  UseBackground();
  UseClip();
  const auto device = Device(points);
  ChargePolygonFill(device, counts);
  ChargeStroke(device, true);
  canvas_.PolyPolygon(device, counts, State().fillMode);
}

void Playback::Rectangle(PointF a, PointF b) {
  if (dc_.Transform().Rotates() || pathOpen_) {
    const PointF corners[] = {a, {b.x, a.y}, b, {a.x, b.y}};
    const int count[] = {4};
    PolyPolygon(corners, count);
    return;
  }
  budget_.Spend(1);
  UseShapeTools();
  UseBackground();
  UseClip();
  const TRect box = DeviceRect(a, b);
  ChargeFill(box);
  ChargeShape(box, 2.0 * (box.Width() + box.Height()), 4);
  canvas_.Rectangle(box);
}

void Playback::RoundRect(PointF a, PointF b, PointF corner) {
  if (dc_.Transform().Rotates() || pathOpen_) return Rectangle(a, b);
  budget_.Spend(1);
  UseShapeTools();
  UseBackground();
  UseClip();
  const TRect box = DeviceRect(a, b);
  ChargeFill(box);
  ChargeShape(box, 2.0 * (box.Width() + box.Height()), 16);
  canvas_.RoundRect(box, ToDevice(std::abs(corner.x) * ScaleX()),
                    ToDevice(std::abs(corner.y) * ScaleY()));
}

void Playback::EllipseAsPolygon(PointF a, PointF b) {
  constexpr int kSteps = 64;
  std::vector<PointF> outline;
  const PointF centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
  for (int i = 0; i < kSteps; ++i) {
    const double angle = 2 * std::numbers::pi * i / kSteps;
    outline.push_back({centre.x + (b.x - a.x) / 2 * std::cos(angle),
                       centre.y + (b.y - a.y) / 2 * std::sin(angle)});
  }
  const int count[] = {kSteps};
  PolyPolygon(outline, count);
}

void Playback::Ellipse(PointF a, PointF b) {
  if (dc_.Transform().Rotates() || pathOpen_) return EllipseAsPolygon(a, b);
  budget_.Spend(1);
  UseShapeTools();
  UseBackground();
  UseClip();
  const TRect box = DeviceRect(a, b);
  ChargeFill(box);
  ChargeShape(box, std::numbers::pi / 2 * (box.Width() + box.Height()), 16);
  canvas_.Ellipse(box);
}

namespace {

// The arc of the ellipse in `box` from the ray towards `start` counter-clockwise (on screen)
// to the ray towards `end`, as device points.
std::vector<TPoint> ArcPoints(const TRect& box, TPoint start, TPoint end) {
  constexpr int kSteps = 32;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = std::max(box.Width() / 2.0, 0.5), ry = std::max(box.Height() / 2.0, 0.5);
  const double from = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
  double span = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx) - from;
  if (span <= 0) span += 2 * std::numbers::pi;
  std::vector<TPoint> points;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = from + span * i / kSteps;
    points.push_back({ToDevice(cx + rx * std::cos(t)), ToDevice(cy - ry * std::sin(t))});
  }
  return points;
}

}  // namespace

void Playback::Arc(TArcShape shape, PointF a, PointF b, PointF start, PointF end) {
  budget_.Spend(1);
  if (pathOpen_) {
    const TRect box = DeviceRect(a, b);
    auto points = ArcPoints(box, Device(start), Device(end));
    if (shape == TArcShape::Pie) {
      points.insert(points.begin(), {ToDevice((box.left + box.right) / 2.0),
                                     ToDevice((box.top + box.bottom) / 2.0)});
    }
    AddToPath(std::move(points), shape != TArcShape::Arc, false);
    return;
  }
  if (shape == TArcShape::Arc) {
    UsePen();
  } else {
    UseShapeTools();
  }
  UseBackground();
  UseClip();
  const TRect box = DeviceRect(a, b);
  if (shape != TArcShape::Arc) ChargeFill(box);
  ChargeShape(box, std::numbers::pi / 2 * (box.Width() + box.Height()), 32);
  canvas_.Arc(shape, box, Device(start), Device(end));
}

void Playback::Text(PointF at, const std::string& utf8, std::uint32_t options,
                    std::optional<std::pair<PointF, PointF>> box) {
  budget_.Spend(1 + static_cast<std::int64_t>(utf8.size()));
  const std::uint32_t align = State().textAlign;
  if (align & 1) at = State().position;  // TA_UPDATECP
  UseClip();
  if (box && (options & kEtoOpaque)) {
    const TRect opaque = Intersect(DeviceRect(box->first, box->second), State().clip);
    budget_.Charge(kCallCost + Area(opaque));
    canvas_.FillRect(opaque, State().bkColor);
  }
  if (utf8.empty()) return;
  if (box && (options & kEtoClipped)) {
    clip_ = Intersect(DeviceRect(box->first, box->second), State().clip);
    canvas_.SetClipRect(*clip_);
  }
  UseFont();
  UseBackground();
  // Each character's cell, as far as the clip lets it show: a large glyph is filled as a
  // shape, at several times a plain fill's cost.
  const double cell = static_cast<double>(font_->height) * font_->height * font_->stretch;
  const std::int64_t visible = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::min(cell, 1e15)), Area(clip_.value_or(State().clip)));
  budget_.Charge(kCallCost + static_cast<std::int64_t>(utf8.size()) *
                                 (kGlyphCost + visible * kGlyphAreaFactor));
  const std::uint32_t horz = align & 6, vert = align & 24;
  canvas_.TextOut(Device(at), utf8,
                  horz == 6   ? THorzTextAlign::Center
                  : horz == 2 ? THorzTextAlign::Right
                              : THorzTextAlign::Left,
                  vert == 24  ? TVertTextAlign::Baseline
                  : vert == 8 ? TVertTextAlign::Bottom
                              : TVertTextAlign::Top);
}

void Playback::Bitmap(PointF at, PointF size, const EmbeddedBitmap& bitmap, TRect source,
                      std::uint32_t rop) {
  if (rop != kRopSrcCopy && rop != kRopSrcAnd && rop != kRopSrcPaint) {
    // Raster operations without a source behave as PatBlt; the rest are shown as copies.
    if (rop == kRopPatCopy || rop == kRopBlackness || rop == kRopWhiteness ||
        rop == kRopDstInvert || rop == kRopNop) {
      return PatternBlit(at, size, rop);
    }
    rop = kRopSrcCopy;
  }
  budget_.Spend(1);
  source = Intersect(source, {0, 0, bitmap.Width(), bitmap.Height()});
  if (source.Width() <= 0 || source.Height() <= 0) return;
  // Counted before the size on the device is known, so every playback counts the same.
  budget_.SpendPixels(std::int64_t{source.Width()} * source.Height());
  const TPoint p = Device(at), q = Device({at.x + size.x, at.y + size.y});
  const TRect target{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                     std::max(p.y, q.y)};
  if (target.Width() == 0 || target.Height() == 0 || !budget_.CountsDrawing()) return;
  UseClip();
  const TRect visible = Intersect(target, State().clip);
  if (visible.Width() == 0 || visible.Height() == 0) return;
  const bool flipX = q.x < p.x, flipY = q.y < p.y;
  const bool whole = bitmap.Pixels() <= kMaxWholeBitmapPixels;
  // Decoding reads every pixel of a whole bitmap, and only the runs of a sampled one.
  budget_.Charge(kCallCost + Area(visible) * 2 +
                 (whole || !bitmap.Compressed() ? bitmap.Pixels()
                                                : static_cast<std::int64_t>(bitmap.ByteSize())));
  try {
    if (whole) {
      const Raster raster = bitmap.Decode();
      if (source == TRect{0, 0, raster.width, raster.height} && !flipX && !flipY &&
          rop == kRopSrcCopy) {
        canvas_.StretchDraw(target, raster);
      } else {
        canvas_.StretchDraw(target, PrepareBitmap(raster, source, flipX, flipY, rop));
      }
      return;
    }
    // Only the visible part, at the size it is drawn at.
    const TRect part{visible.left - target.left, visible.top - target.top,
                     visible.right - target.left, visible.bottom - target.top};
    Raster sampled = bitmap.Sampled(source, {target.Width(), target.Height()}, part, flipX, flipY);
    MaskForRop(sampled, rop);
    canvas_.StretchDraw(visible, sampled);
  } catch (const EInvalidGraphic&) {
    // Damaged pixel data loses only its own record, as with the system's player.
  }
}

void Playback::PatternBlit(PointF at, PointF size, std::uint32_t rop) {
  budget_.Spend(1);
  const TRect target = DeviceRect(at, {at.x + size.x, at.y + size.y});
  UseClip();
  budget_.Charge(kCallCost + ClippedArea(target));
  if (rop == kRopBlackness || rop == kRopWhiteness) {
    canvas_.FillRect(target, rop == kRopBlackness ? clBlack : clWhite);
  } else if (rop == kRopPatCopy) {
    const TCanvasPen none{TPenStyle::Clear, 1, clBlack};
    if (pen_ != none) canvas_.SetPen(*(pen_ = none));
    UseBrush();
    UseBackground();
    canvas_.Rectangle(target);
  }
}

std::shared_ptr<const EmbeddedBitmap> Playback::Dib(std::size_t recordIndex,
                                                    std::span<const std::uint8_t> dib,
                                                    std::size_t pixelOffset) {
  // A checking playback reads the headers, and the drawings after it only look them up.
  auto& bitmaps = budget_.CountsDrawing() ? bitmaps_ : document_.bitmaps;
  auto known = document_.bitmaps.find(recordIndex);
  if (known == document_.bitmaps.end()) {
    known = bitmaps.find(recordIndex);
    if (known == bitmaps.end()) {
      std::shared_ptr<const EmbeddedBitmap> bitmap;
      try {
        bitmap = std::make_shared<const EmbeddedBitmap>(dib, pixelOffset);
      } catch (const EPictureTooLarge&) {
        throw;
      } catch (const EInvalidGraphic&) {
        // A damaged bitmap loses only its own record, as with the system's player.
      }
      known = bitmaps.emplace(recordIndex, std::move(bitmap)).first;
    }
  }
  if (known->second) budget_.SpendPixels(known->second->Pixels());
  return known->second;
}

std::shared_ptr<const Raster> Playback::Pattern(std::size_t recordIndex,
                                                std::span<const std::uint8_t> dib,
                                                std::size_t pixelOffset) {
  const auto bitmap = Dib(recordIndex, dib, pixelOffset);
  if (!bitmap) return nullptr;
  if (!budget_.CountsDrawing()) return std::make_shared<const Raster>(MakeRaster(1, 1));
  // A pattern's pixels are paid for here, once: selecting the brush again costs nothing.
  const double shrink = std::min(
      1.0, kMaxPatternSide / static_cast<double>(std::max(bitmap->Width(), bitmap->Height())));
  const Size size{std::max(1, static_cast<int>(bitmap->Width() * shrink)),
                  std::max(1, static_cast<int>(bitmap->Height() * shrink))};
  budget_.ChargePattern(std::int64_t{size.width} * size.height);
  budget_.Charge(
      kCallCost + std::int64_t{size.width} * size.height +
      (bitmap->Compressed() ? static_cast<std::int64_t>(bitmap->ByteSize()) : bitmap->Pixels()));
  try {
    const TRect all{0, 0, bitmap->Width(), bitmap->Height()};
    return std::make_shared<const Raster>(
        shrink < 1 || bitmap->Compressed()
            ? bitmap->Sampled(all, size, {0, 0, size.width, size.height}, false, false)
            : bitmap->Decode());
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void Playback::Pixel(PointF at, TColor color) {
  budget_.Spend(1);
  UseClip();
  TRect square = DeviceRect(at, {at.x + 1, at.y + 1});
  square.right = std::max(square.right, square.left + 1);
  square.bottom = std::max(square.bottom, square.top + 1);
  budget_.Charge(kCallCost);
  canvas_.FillRect(square, color);
}

bool Playback::AddToPath(std::vector<TPoint> points, bool closed, bool continues) {
  if (!pathOpen_) return false;
  if (points.empty()) return true;
  if (continues && path_.figureOpen) {
    path_.points.insert(path_.points.end(), points.begin() + 1, points.end());
    path_.counts.back() += static_cast<int>(points.size()) - 1;
  } else {
    path_.counts.push_back(static_cast<int>(points.size()));
    if (path_.points.empty()) {
      path_.points = std::move(points);  // no second copy of a figure of a million points
    } else {
      path_.points.insert(path_.points.end(), points.begin(), points.end());
    }
    path_.closed.push_back(false);
  }
  path_.closed.back() = closed;
  path_.figureOpen = !closed;
  return true;
}

void Playback::BeginPath() {
  path_ = Path{};
  pathOpen_ = true;
}

void Playback::AbortPath() {
  path_ = Path{};
  pathOpen_ = false;
}

void Playback::CloseFigure() {
  if (!pathOpen_ || path_.closed.empty()) return;
  path_.closed.back() = true;
  path_.figureOpen = false;
}

void Playback::DrawPath(bool stroke, bool fill) {
  pathOpen_ = false;
  if (path_.points.empty()) return;
  budget_.Spend(1 + static_cast<std::int64_t>(path_.points.size()));
  UseClip();
  UseBackground();
  if (fill) {
    // Filling closes every figure; the outline is the pen's unless only filling.
    if (stroke) {
      UsePen();
    } else {
      const TCanvasPen none{TPenStyle::Clear, 1, clBlack};
      if (pen_ != none) canvas_.SetPen(*(pen_ = none));
    }
    UseBrush();
    ChargePolygonFill(path_.points, path_.counts);
    ChargeStroke(path_.points, true);
    canvas_.PolyPolygon(path_.points, path_.counts, State().fillMode);
  } else if (stroke) {
    UsePen();
    std::size_t start = 0;
    for (std::size_t i = 0; i < path_.counts.size(); ++i) {
      const auto count = static_cast<std::size_t>(path_.counts[i]);
      std::vector<TPoint> figure(path_.points.begin() + static_cast<std::ptrdiff_t>(start),
                                 path_.points.begin() + static_cast<std::ptrdiff_t>(start + count));
      if (path_.closed[i] && !figure.empty()) figure.push_back(figure.front());
      ChargeStroke(figure, false);
      canvas_.Polyline(figure);
      start += count;
    }
  }
  path_ = Path{};  // drawing a path uses it up
}

void Playback::IntersectPageClip(PointF a, PointF b) {
  const Affine page = dc_.PageToDevice();
  const PointF p = page.Apply(a), q = page.Apply(b);
  const TRect rect{ToDevice(std::min(p.x, q.x)), ToDevice(std::min(p.y, q.y)),
                   ToDevice(std::max(p.x, q.x)), ToDevice(std::max(p.y, q.y))};
  State().clip = Intersect(State().clip, rect);
}

void Playback::IntersectClip(PointF a, PointF b) {
  State().clip = Intersect(State().clip, DeviceRect(a, b));
}

}  // namespace forms::metafile
