// TBevel: an etched line or frame that divides a form, drawn in the button face's shades.
#pragma once

#include <memory>
#include <vector>

#include "forms/components/Control.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

// Which shade a line of the bevel is drawn in.
enum class TBevelEdge { Shadow, Highlight };

struct TBevelLine {
  TRect rect;  // one pixel wide or high, within the bevel
  TBevelEdge edge;
  friend bool operator==(const TBevelLine&, const TBevelLine&) = default;
};

// The lines a bevel of that shape, style and size consists of, in drawing order (a later
// line covers an earlier one where they cross). Lowered: the shadow above or left of the
// highlight; raised: the other way round.
std::vector<TBevelLine> BevelLines(TBevelShape shape, TBevelStyle style, int width, int height);

class TBevel : public TControl {
 public:
  TBevel();
  ~TBevel() override;

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);

  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void CreatePeer() override;

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
  std::unique_ptr<IBevelPeer> peer_;
};

}  // namespace forms
