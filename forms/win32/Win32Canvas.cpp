// TCanvas on a GDI device context.
#include "forms/win32/Win32Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "forms/Exceptions.h"

namespace forms::win32 {
namespace {

// Draws on a GDI device context by turning each canvas call into GDI calls. Setting a pen, brush
// or font makes a GDI object, selects it into the context and keeps its handle here, so the shape
// and text calls that follow use whatever was selected last. The text colour is held in the canvas
// until text is drawn. The context's state is saved before the first change and restored before
// the handles are destroyed. Rasters are handled as 32-bit top-down bitmaps, whether drawn,
// blended or made into pattern brushes.
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height tells GDI that the first row in memory is the top one. Rows of 32-bit pixels
  // need no padding, so they lie back to back.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Scales each colour channel by alpha / 255; the 127 makes the integer division round to nearest.
// For example 0x80C86432 has alpha 128, so 200, 100 and 50 become 100, 50 and 25, giving
// 0x80643219. Alpha 255 leaves a pixel as it is, and alpha 0 turns it to zero.
std::uint32_t Premultiplied(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  const auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return (alpha << 24) | (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8) |
         scale(pixel & 0xFF);
}

int PenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::Dash:
      return PS_DASH;
    case TPenStyle::Dot:
      return PS_DOT;
    case TPenStyle::DashDot:
      return PS_DASHDOT;
    case TPenStyle::DashDotDot:
      return PS_DASHDOTDOT;
    case TPenStyle::Clear:
      return PS_NULL;
    default:
      return PS_SOLID;
  }
}

int HatchStyle(TBrushStyle style) {
  switch (style) {
    case TBrushStyle::Horizontal:
      return HS_HORIZONTAL;
    case TBrushStyle::Vertical:
      return HS_VERTICAL;
    case TBrushStyle::FDiagonal:
      return HS_FDIAGONAL;
    case TBrushStyle::BDiagonal:
      return HS_BDIAGONAL;
    case TBrushStyle::Cross:
      return HS_CROSS;
    // SetBrush handles clear, solid and pattern brushes itself, so what arrives here is drawn as a
    // diagonal cross unless listed above.
    default:
      return HS_DIAGCROSS;
  }
}

// A pattern brush from the raster: a packed DIB, header and pixels in one block.
HBRUSH MakePatternBrush(const Raster& pattern) {
  const BITMAPINFO info = TopDownInfo(pattern.width, pattern.height);
  // A 32-bit BI_RGB bitmap has no colour table, so the pixels must follow the header directly. A 2
  // x 2 pattern takes the 40 header bytes plus 16.
  std::vector<std::uint8_t> packed(sizeof(BITMAPINFOHEADER) + pattern.pixels.size() * 4);
  std::memcpy(packed.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
  std::memcpy(packed.data() + sizeof(BITMAPINFOHEADER), pattern.pixels.data(),
              pattern.pixels.size() * 4);
  return ::CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
}

std::vector<POINT> ToPoints(std::span<const TPoint> points) {
  std::vector<POINT> out;
  out.reserve(points.size());
  for (const TPoint& p : points) out.push_back({p.x, p.y});
  return out;
}

// Puts a new pen, brush or font in place of the canvas's own. Selecting comes before the reset
// because GDI does not properly delete an object that is still selected. If making the object
// failed, the previous one stays selected and owned.
template <class Handle>
void Replace(HDC dc, Handle& slot, typename Handle::pointer made) {
  if (!made) return;
  ::SelectObject(dc, made);  // the old one is no longer selected when it goes
  slot.reset(made);
}

}  // namespace

DibSection CreateDibSection(int width, int height) {
  const BITMAPINFO info = TopDownInfo(width, height);
  void* bits = nullptr;
  BitmapHandle bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) {
    throw EInvalidGraphic("no memory for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " picture");
  }
  // The pixels belong to the bitmap: the pointer is valid only while the handle lives and must not
  // be freed separately.
  return {std::move(bitmap), static_cast<std::uint32_t*>(bits)};
}

// The initializer saves the state before the body changes it. The body then sets known defaults,
// so drawing does not depend on what the context held before. Stock objects need no deleting.
Win32Canvas::Win32Canvas(HDC dc) : dc_(dc), savedState_(::SaveDC(dc)) {
  ::SetBkMode(dc_, TRANSPARENT);
  ::SetPolyFillMode(dc_, ALTERNATE);
  ::SetArcDirection(dc_, AD_COUNTERCLOCKWISE);
  ::SelectObject(dc_, ::GetStockObject(BLACK_PEN));
  ::SelectObject(dc_, ::GetStockObject(WHITE_BRUSH));
}

Win32Canvas::~Win32Canvas() {
  // Restoring deselects the canvas's own objects before their handles delete them.
  ::RestoreDC(dc_, savedState_);
}

void Win32Canvas::StretchDraw(const TRect& dest, const Raster& raster) {
  if (raster.Empty() || dest.Width() == 0 || dest.Height() == 0) return;
  const BITMAPINFO info = TopDownInfo(raster.width, raster.height);
  // One shrinking side is enough to choose averaging: a 100 x 100 raster drawn into 200 x 50 uses
  // HALFTONE.
  if (!raster.hasAlpha) {
    // Shrinking averages pixels, so photos stay smooth; enlarging repeats them, so a small
    // picture keeps crisp, true colours.
    const bool shrinking =
        std::abs(dest.Width()) < raster.width || std::abs(dest.Height()) < raster.height;
    ::SetStretchBltMode(dc_, shrinking ? HALFTONE : COLORONCOLOR);
    ::SetBrushOrgEx(dc_, 0, 0, nullptr);  // HALFTONE needs it reset
    ::StretchDIBits(dc_, dest.left, dest.top, dest.Width(), dest.Height(), 0, 0, raster.width,
                    raster.height, raster.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    return;
  }
  // The system blends premultiplied pixels only.
  DibSection source = CreateDibSection(raster.width, raster.height);
  // Works on a copy, so the caller's raster keeps its plain colours. One pixel is written per
  // raster entry, so the raster must not hold more than width * height of them.
  std::transform(raster.pixels.begin(), raster.pixels.end(), source.pixels, Premultiplied);
  const HDC memory = ::CreateCompatibleDC(dc_);
  // The old bitmap goes back before the memory context is deleted, which leaves the source bitmap
  // deselected when its handle frees it.
  const HGDIOBJ old = ::SelectObject(memory, source.bitmap.get());
  // The constant alpha of 255 adds no fading of its own; only the pixels' alpha counts.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc_, dest.left, dest.top, dest.Width(), dest.Height(), memory, 0, 0, raster.width,
               raster.height, blend);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

void Win32Canvas::FillRect(const TRect& rect, TColor color) {
  const RECT area = ToRect(rect);
  // A temporary brush, so the one chosen by SetBrush stays selected.
  const BrushHandle brush(::CreateSolidBrush(ToColorRef(color)));
  ::FillRect(dc_, &area, brush.get());
}

void Win32Canvas::SetPen(const TCanvasPen& pen) {
  const COLORREF color = ToColorRef(pen.color);
  HPEN made = nullptr;
  // CreatePen draws dashes only at width 1, so wider pens are made geometric to keep their style.
  // A clear pen takes the other branch at any width, and widths of 0 or less become 1.
  if (pen.width > 1 && pen.style != TPenStyle::Clear) {
    // Wide lines end and join round, as geometric pens do by default.
    const LOGBRUSH brush{BS_SOLID, color, 0};
    made = ::ExtCreatePen(
        PS_GEOMETRIC | static_cast<DWORD>(PenStyle(pen.style)) | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
        static_cast<DWORD>(pen.width), &brush, 0, nullptr);
  } else {
    made = ::CreatePen(PenStyle(pen.style), 1, color);
  }
  Replace(dc_, pen_, made);
}

void Win32Canvas::SetBrush(const TCanvasBrush& brush) {
  if (brush.style == TBrushStyle::Clear) {
    ::SelectObject(dc_, ::GetStockObject(NULL_BRUSH));
    // Only after the stock brush is selected can the old one be deleted.
    brush_.reset();
    return;
  }
  if (brush.style == TBrushStyle::Pattern && brush.pattern && !brush.pattern->Empty()) {
    // The brush is made on first use only. A failed attempt is also remembered as an empty handle,
    // so it is not repeated and the code below falls back to a solid brush.
    auto made = patterns_.find(brush.pattern.get());
    if (made == patterns_.end()) {
      made =
          patterns_
              .emplace(brush.pattern.get(),
                       PatternBrush{brush.pattern, BrushHandle(MakePatternBrush(*brush.pattern))})
              .first;
    }
    if (made->second.brush) {
      ::SelectObject(dc_, made->second.brush.get());  // the old one is no longer selected
      // The selected brush belongs to patterns_, so brush_ is left empty and never deletes it.
      brush_.reset();
      return;
    }
  }
  HBRUSH made = nullptr;
  if (brush.style == TBrushStyle::Solid) {
    made = ::CreateSolidBrush(ToColorRef(brush.color));
  } else if (brush.style != TBrushStyle::Pattern) {
    made = ::CreateHatchBrush(HatchStyle(brush.style), ToColorRef(brush.color));
  }
  // Reached by a pattern style without a usable raster or brush, and by a failed creation above:
  // the plain colour stands in.
  if (!made) made = ::CreateSolidBrush(ToColorRef(brush.color));
  Replace(dc_, brush_, made);
}

void Win32Canvas::SetFont(const TCanvasFont& font) {
  LOGFONTW description{};
  // Passed on unchanged with GDI's meaning: negative is the character height, positive the cell
  // height.
  description.lfHeight = font.height;
  description.lfEscapement = font.escapement;
  // GDI's default graphics mode expects both angles to be equal.
  description.lfOrientation = font.escapement;
  description.lfWeight = std::clamp(font.weight, 0, 1000);
  description.lfItalic = font.italic;
  description.lfUnderline = font.underline;
  description.lfStrikeOut = font.strikeOut;
  description.lfCharSet = 1;  // the default character set
  description.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = ToWide(font.face);
  // Cuts long names to 31 characters; copy adds no terminator, but the zeroed structure already
  // supplies it.
  face.copy(description.lfFaceName, LF_FACESIZE - 1);
  // A stretch of zero or less is ignored like 1.0, leaving lfWidth at 0, the font's natural width.
  if (font.stretch != 1.0 && font.stretch > 0) {
    // Glyphs stretched unevenly: the average width is scaled from the font's natural one.
    const FontHandle natural(::CreateFontIndirectW(&description));
    // Selected just long enough to be measured, then swapped back before its handle deletes it.
    const HGDIOBJ old = ::SelectObject(dc_, natural.get());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc_, &metrics);
    ::SelectObject(dc_, old);
    // An average width of 7 stretched by 1.5 gives 10.5, rounded to 11. The minimum of 1 matters
    // because 0 would mean the natural width again.
    description.lfWidth = std::max(1L, std::lround(metrics.tmAveCharWidth * font.stretch));
  }
  Replace(dc_, font_, ::CreateFontIndirectW(&description));
  textColor_ = font.color;
}

// Besides text, this governs the gaps in hatched brushes and dashed pens: opaque fills them with
// the colour.
void Win32Canvas::SetBackground(bool opaque, TColor color) {
  ::SetBkMode(dc_, opaque ? OPAQUE : TRANSPARENT);
  ::SetBkColor(dc_, ToColorRef(color));
}

void Win32Canvas::SetClipRect(const TRect& rect) {
  // The clip is in device units; the drawing's origin is the context's own.
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ::LPtoDP(dc_, corners, 2);
  // Selecting the region replaces the previous clip rather than narrowing it.
  const GdiHandle<HRGN> region(
      ::CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y));
  ::SelectClipRgn(dc_, region.get());  // the context keeps its own copy
}

void Win32Canvas::Polyline(std::span<const TPoint> points) {
  const auto native = ToPoints(points);
  if (native.size() >= 2) ::Polyline(dc_, native.data(), static_cast<int>(native.size()));
}

void Win32Canvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts,
                              TFillMode mode) {
  std::vector<INT> used;
  std::size_t total = 0;
  for (int count : counts) {
    // Stops at the first bad count and drops the rest. With 10 points and counts 3, 4, 5 the total
    // reaches 7, and 12 would be too many, so two polygons are drawn. Testing for less than 2
    // first also keeps negative counts from the unsigned cast.
    if (count < 2 || total + static_cast<std::size_t>(count) > points.size()) break;
    used.push_back(count);
    total += static_cast<std::size_t>(count);
  }
  if (used.empty()) return;
  const auto native = ToPoints(points.first(total));
  ::SetPolyFillMode(dc_, mode == TFillMode::Winding ? WINDING : ALTERNATE);
  ::PolyPolygon(dc_, native.data(), used.data(), static_cast<int>(used.size()));
}

void Win32Canvas::Rectangle(const TRect& rect) {
  ::Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void Win32Canvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) {
  ::RoundRect(dc_, rect.left, rect.top, rect.right, rect.bottom, cornerWidth, cornerHeight);
}

void Win32Canvas::Ellipse(const TRect& rect) {
  ::Ellipse(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

// The system draws arcs counter-clockwise from the start ray by default, as TCanvas asks.
void Win32Canvas::Arc(TArcShape shape, const TRect& box, TPoint start, TPoint end) {
  // The start and end points only give directions from the box's centre and need not lie on the
  // ellipse. Chord closes the curve with a straight line and Pie through the centre; both are
  // filled with the current brush.
  switch (shape) {
    case TArcShape::Arc:
      ::Arc(dc_, box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
      break;
    case TArcShape::Chord:
      ::Chord(dc_, box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
      break;
    case TArcShape::Pie:
      ::Pie(dc_, box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
      break;
  }
}

void Win32Canvas::TextOut(TPoint at, std::string_view text, THorzTextAlign horz,
                          TVertTextAlign vert) {
  const std::wstring wide = ToWide(text);
  // The alignment says which part of the text sits at the given point: right with bottom puts its
  // lower right corner there. It is set on every call, so nothing carries over from earlier text.
  UINT align = horz == THorzTextAlign::Left     ? TA_LEFT
               : horz == THorzTextAlign::Center ? TA_CENTER
                                                : TA_RIGHT;
  align |= vert == TVertTextAlign::Top      ? TA_TOP
           : vert == TVertTextAlign::Bottom ? TA_BOTTOM
                                            : TA_BASELINE;
  ::SetTextAlign(dc_, align);
  ::SetTextColor(dc_, ToColorRef(textColor_));
  ::ExtTextOutW(dc_, at.x, at.y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

}  // namespace forms::win32
