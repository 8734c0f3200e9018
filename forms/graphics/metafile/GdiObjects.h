// The objects a metafile creates and selects (pens, brushes, fonts) and the stock objects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "forms/graphics/Canvas.h"

namespace forms::metafile {

// Widths and heights are in logical units; the playback scales them to the device.
struct GdiPen {
  TPenStyle style = TPenStyle::Solid;
  double width = 0;
  TColor color = clBlack;
  bool geometric = false;  // dashes of a wide pen only show when the file asked for them
};

struct GdiBrush {
  TBrushStyle style = TBrushStyle::Solid;
  TColor color = clWhite;
  std::shared_ptr<const Raster> pattern;
};

struct GdiFont {
  std::string face;
  double height = 0;  // 0: the default height
  int escapement = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charset = 1;  // DEFAULT_CHARSET
};

// Palettes and regions take a slot in the object table and can be selected, but draw nothing.
struct GdiOther {};

using GdiObject = std::variant<GdiOther, GdiPen, GdiBrush, GdiFont>;

// The stock object with the given number (WHITE_BRUSH = 0 ... DC_PEN = 19), if there is one.
std::optional<GdiObject> StockObject(std::uint32_t number);

// A COLORREF as a fixed colour: the high byte (palette index flags) is dropped.
inline TColor ColorRef(std::uint32_t value) { return static_cast<TColor>(value & 0x00FFFFFF); }

// The Windows pen style (PS_SOLID ... PS_INSIDEFRAME) in the low bits of `style`.
TPenStyle PenStyleOf(std::uint32_t style);
// The brush for BS_SOLID/BS_NULL/BS_HATCHED with a HS_* hatch; other styles give nullopt.
std::optional<GdiBrush> BrushOf(std::uint32_t style, TColor color, std::uint32_t hatch);

}  // namespace forms::metafile
