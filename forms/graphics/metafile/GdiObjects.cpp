// The stock objects and the translation of Windows pen and brush styles.
#include "forms/graphics/metafile/GdiObjects.h"

namespace forms::metafile {
namespace {

GdiBrush SolidBrush(TColor color) { return {TBrushStyle::Solid, color, nullptr}; }

GdiFont StockFont(bool fixedPitch) {
  GdiFont font;
  font.face = fixedPitch ? "Courier New" : "Arial";
  font.height = 16;
  return font;
}

}  // namespace

// Numbers without a case, such as 9 or anything above 19, give nullopt, so callers must be ready
// for a missing object.
std::optional<GdiObject> StockObject(std::uint32_t number) {
  switch (number) {
    case 0:
      return SolidBrush(RGBColor(255, 255, 255));
    case 1:
      return SolidBrush(RGBColor(192, 192, 192));
    case 2:
      return SolidBrush(RGBColor(128, 128, 128));
    case 3:
      return SolidBrush(RGBColor(64, 64, 64));
    case 4:
      return SolidBrush(RGBColor(0, 0, 0));
    case 5:
      return GdiBrush{TBrushStyle::Clear, clBlack, nullptr};
    case 6:
      // A width of 0 is the Windows convention for a one-pixel line at any scale.
      return GdiPen{TPenStyle::Solid, 0, RGBColor(255, 255, 255), false};
    case 7:
      return GdiPen{TPenStyle::Solid, 0, RGBColor(0, 0, 0), false};
    case 8:
      return GdiPen{TPenStyle::Clear, 0, clBlack, false};
    case 10:
    // The fixed-pitch stock fonts share one face, and the proportional ones below share another.
    case 11:
    case 16:
      return StockFont(true);
    case 12:
    case 13:
    case 14:
    case 17:
      return StockFont(false);
    case 15:
      // The default palette can be selected like other stock objects but changes nothing that is
      // drawn.
      return GdiOther{};
    case 18:
      // The device context's own brush and pen, 18 and 19, get their Windows starting colours,
      // white and black.
      return SolidBrush(RGBColor(255, 255, 255));
    case 19:
      return GdiPen{TPenStyle::Solid, 0, RGBColor(0, 0, 0), false};
    default:
      return std::nullopt;
  }
}

TPenStyle PenStyleOf(std::uint32_t style) {
  // The mask removes the cap, join and pen type bits stored higher up, so 0x10201 becomes 1, a
  // dashed pen.
  switch (style & 0x0F) {
    case 1:
      return TPenStyle::Dash;
    case 2:
      return TPenStyle::Dot;
    case 3:
      return TPenStyle::DashDot;
    case 4:
      return TPenStyle::DashDotDot;
    case 5:
      return TPenStyle::Clear;
    default:
      return TPenStyle::Solid;  // solid, inside frame, user styles, alternate
  }
}

std::optional<GdiBrush> BrushOf(std::uint32_t style, TColor color, std::uint32_t hatch) {
  // The order follows the HS_* numbers, since the hatch value is used directly as the index: 2
  // gives FDiagonal.
  static constexpr TBrushStyle kHatches[] = {TBrushStyle::Horizontal, TBrushStyle::Vertical,
                                             TBrushStyle::FDiagonal,  TBrushStyle::BDiagonal,
                                             TBrushStyle::Cross,      TBrushStyle::DiagCross};
  switch (style) {
    case 0:
      return SolidBrush(color);
    case 1:
      return GdiBrush{TBrushStyle::Clear, color, nullptr};
    case 2:
      // The range test guards the table of six. A hatch number of 6 or more gives a solid brush of
      // the same colour.
      return GdiBrush{hatch < 6 ? kHatches[hatch] : TBrushStyle::Solid, color, nullptr};
    default:
      return std::nullopt;
  }
}

}  // namespace forms::metafile
