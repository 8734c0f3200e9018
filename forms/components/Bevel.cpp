// TBevel: an etched line or frame that divides a form, drawn in the button face's shades.
#include "forms/components/Bevel.h"

#include <algorithm>

#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {
namespace {

// Turns a bevel's shape, style and size into one-pixel lines, and keeps a bevel control and its
// peer in step. BevelLines picks the two shades from the style, then collects the lines in a
// LineList, which cuts each one to the bevel's area; the order of adding is the drawing order.
// TBevel itself draws nothing: it stores shape and style, passes changes to the peer once there is
// one, and hands over both when the peer is made.
class LineList {
 public:
  LineList(int width, int height) : width_(width), height_(height) {}

  // Adds the part of the rectangle that lies within the bevel.
  void Add(TRect rect, TBevelEdge edge) {
    // Right and bottom are exclusive, so cutting them to width and height keeps the last pixel
    // column and row.
    rect = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width_),
            std::min(rect.bottom, height_)};
    // A bevel too small for a line loses it: a bottom line at height 1 asks for rows -1 to 0,
    // which is cut to nothing, and only the second line remains.
    if (rect.Width() > 0 && rect.Height() > 0) lines_.push_back({rect, edge});
  }

  // A frame through the pixels (left, top) and (right, bottom): `first` along the top and
  // left sides, `second` along the right and bottom ones.
  void Frame(int left, int top, int right, int bottom, TBevelEdge first, TBevelEdge second) {
    // For a box of 10 by 5 (right 9, bottom 4) the left side takes column 0 and the top columns 0
    // to 8 of row 0. The right side then takes all of column 9, so the top right corner has the
    // second shade, while the bottom row starts at column 1 and leaves the bottom left corner to
    // the first.
    Add({left, top, left + 1, bottom + 1}, first);
    Add({left, top, right, top + 1}, first);
    Add({right, top, right + 1, bottom + 1}, second);
    Add({left + 1, bottom, right + 1, bottom + 1}, second);
  }

  std::vector<TBevelLine> Take() { return std::move(lines_); }

 private:
  int width_;
  int height_;
  std::vector<TBevelLine> lines_;
};

}  // namespace

std::vector<TBevelLine> BevelLines(TBevelShape shape, TBevelStyle style, int width, int height) {
  const bool lowered = style == TBevelStyle::bsLowered;
  const TBevelEdge first = lowered ? TBevelEdge::Shadow : TBevelEdge::Highlight;
  const TBevelEdge second = lowered ? TBevelEdge::Highlight : TBevelEdge::Shadow;
  LineList lines(width, height);
  switch (shape) {
    case TBevelShape::bsBox:
      lines.Frame(0, 0, width - 1, height - 1, first, second);
      break;
    case TBevelShape::bsFrame:  // two frames, one pixel apart: an etched groove or ridge
      // At 10 by 5 this frame spans columns 1 to 9 and rows 1 to 4, the next one columns 0 to 8
      // and rows 0 to 3. The order matters: where they cross, as at column 1 of row 3, the later
      // frame must win.
      lines.Frame(1, 1, width - 1, height - 1, second, second);
      lines.Frame(0, 0, width - 2, height - 2, first, first);
      break;
    case TBevelShape::bsTopLine:
      lines.Add({0, 0, width, 1}, first);
      lines.Add({0, 1, width, 2}, second);
      break;
    case TBevelShape::bsBottomLine:
      lines.Add({0, height - 2, width, height - 1}, first);
      lines.Add({0, height - 1, width, height}, second);
      break;
    case TBevelShape::bsLeftLine:
      lines.Add({0, 0, 1, height}, first);
      lines.Add({1, 0, 2, height}, second);
      break;
    case TBevelShape::bsRightLine:
      lines.Add({width - 2, 0, width - 1, height}, first);
      lines.Add({width - 1, 0, width, height}, second);
      break;
    case TBevelShape::bsSpacer:
      break;
  }
  return lines.Take();
}

TBevel::TBevel() = default;

TBevel::~TBevel() = default;

void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  if (peer_) peer_->SetShape(shape);
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  if (peer_) peer_->SetStyle(style);
}

void TBevel::CreatePeer() {
  // Without a parent that has a container peer nothing happens, so the call can be repeated later;
  // once the peer exists, further calls change nothing.
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateBevelPeer(*this, *Parent()->ContainerPeer());
  peer_->SetShape(shape_);
  peer_->SetStyle(style_);
  SetControlPeer(peer_.get());
}

bool TBevel::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                               LayoutBinder& binder) {
  if (name == "Shape") {
    SetShape(LayoutEnum<TBevelShape>(value, {{"bsBox", TBevelShape::bsBox},
                                             {"bsFrame", TBevelShape::bsFrame},
                                             {"bsTopLine", TBevelShape::bsTopLine},
                                             {"bsBottomLine", TBevelShape::bsBottomLine},
                                             {"bsLeftLine", TBevelShape::bsLeftLine},
                                             {"bsRightLine", TBevelShape::bsRightLine},
                                             {"bsSpacer", TBevelShape::bsSpacer}}));
  } else if (name == "Style") {
    SetStyle(LayoutEnum<TBevelStyle>(
        value, {{"bsLowered", TBevelStyle::bsLowered}, {"bsRaised", TBevelStyle::bsRaised}}));
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
