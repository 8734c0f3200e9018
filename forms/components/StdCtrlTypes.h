// Value types the standard dialog controls share with their peers.
#pragma once

namespace forms {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBevelShape {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
enum class TBevelStyle { bsLowered, bsRaised };
enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
enum class TComboBoxStyle { csDropDownList };

// Space kept free inside a control's edges.
struct TMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const TMargins&, const TMargins&) = default;
};

// The size a text takes when drawn.
struct TTextExtent {
  int width = 0;
  int height = 0;
};

}  // namespace forms
