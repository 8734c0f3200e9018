// TLabeledEdit: a single-line edit with its own label beside it.
#include "forms/components/LabeledEdit.h"

#include "forms/components/Accelerators.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {

// Keeps an edit's text together with the caption, size, side and spacing of its label, and shows
// both through one peer. Whatever affects the label ends in UpdateLabel, which computes the
// label's place from the edit's bounds and sends it to the peer, or does nothing while there is
// none. Text flows both ways: SetText pushes it to the peer, and HandleTextEdited takes in what
// the user typed.
TLabeledEdit::TLabeledEdit() = default;

TLabeledEdit::~TLabeledEdit() = default;

// Does not call OnChange itself; that is left to HandleTextEdited.
void TLabeledEdit::SetText(std::string text) {
  text_ = std::move(text);
  if (peer_) peer_->SetText(text_);
}

void TLabeledEdit::SetEditLabelCaption(std::string caption) {
  labelCaption_ = std::move(caption);
  UpdateLabel();
}

void TLabeledEdit::SetEditLabelSize(int width, int height) {
  labelWidth_ = width;
  labelHeight_ = height;
  UpdateLabel();
}

void TLabeledEdit::SetLabelPosition(TLabelPosition position) {
  labelPosition_ = position;
  UpdateLabel();
}

void TLabeledEdit::SetLabelSpacing(int spacing) {
  labelSpacing_ = spacing;
  UpdateLabel();
}

void TLabeledEdit::ChangeScale(int multiplier, int divisor) {
  // These go first: the base class call below moves the edit, and the label would otherwise be
  // placed with its old size and spacing.
  labelWidth_ = ScaleLayoutValue(labelWidth_, multiplier, divisor);
  labelHeight_ = ScaleLayoutValue(labelHeight_, multiplier, divisor);
  labelSpacing_ = ScaleLayoutValue(labelSpacing_, multiplier, divisor);
  TControl::ChangeScale(multiplier, divisor);  // places the label anew
}

// The label lies outside these bounds, so the peer must be told its new place whenever the edit
// moves or resizes.
void TLabeledEdit::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  UpdateLabel();
}

// For an edit from (100, 50) to (220, 74) with a 40 x 16 label and spacing 3: above gives top 50 -
// 16 - 3 = 31, below gives top 77, left gives left 100 - 40 - 3 = 57, and right gives left 223.
TRect TLabeledEdit::LabelBounds() const {
  const TRect edit = BoundsRect();
  int left = edit.left;
  // The default serves left and right, centring the label on the edit: 50 + (24 - 16) / 2 = 54.
  // Above and below replace it and keep the edit's left edge.
  int top = edit.top + (edit.Height() - labelHeight_) / 2;
  switch (labelPosition_) {
    case TLabelPosition::lpAbove:
      top = edit.top - labelHeight_ - labelSpacing_;
      break;
    case TLabelPosition::lpBelow:
      top = edit.bottom + labelSpacing_;
      break;
    case TLabelPosition::lpLeft:
      left = edit.left - labelWidth_ - labelSpacing_;
      break;
    case TLabelPosition::lpRight:
      left = edit.right + labelSpacing_;
      break;
  }
  return {left, top, left + labelWidth_, top + labelHeight_};
}

void TLabeledEdit::UpdateLabel() {
  if (!peer_) return;
  // On the left the text is right-aligned so that it ends next to the edit, however much wider the
  // label is.
  const TAlignment alignment = labelPosition_ == TLabelPosition::lpLeft ? TAlignment::taRightJustify
                                                                        : TAlignment::taLeftJustify;
  peer_->SetLabel(StripAccelerators(labelCaption_), LabelBounds(), alignment);
}

void TLabeledEdit::HandleTextEdited(std::string text) {
  // The text is stored before OnChange runs, so a handler reading Text() sees the new one. It is
  // not sent back to the peer, where it came from.
  text_ = std::move(text);
  if (OnChange) OnChange(this);
}

// The access key comes from the label's caption but focuses this control itself. False when the
// key is 0, does not match, or the edit cannot take focus.
bool TLabeledEdit::HandleAccelerator(Word key) {
  if (key == 0 || AcceleratorKey(labelCaption_) != key || !CanFocus()) return false;
  SetFocus();
  return true;
}

void TLabeledEdit::CreatePeer() {
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateLabeledEditPeer(*this, *Parent()->ContainerPeer());
  peer_->SetText(text_);
  SetControlPeer(peer_.get());
  // Needs peer_ to be set; label changes made before this point were only stored and reach the
  // peer here.
  UpdateLabel();
}

bool TLabeledEdit::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                     LayoutBinder& binder) {
  if (name == "Text") {
    SetText(value.AsString());
  } else if (name == "EditLabel.Caption") {
    SetEditLabelCaption(value.AsString());
  } else if (name == "EditLabel.Width") {
    // Width and height arrive as separate properties, so each passes the other's current value
    // along and their order in the layout does not matter.
    SetEditLabelSize(value.AsInteger(), labelHeight_);
  } else if (name == "EditLabel.Height") {
    SetEditLabelSize(labelWidth_, value.AsInteger());
  } else if (name == "LabelPosition") {
    SetLabelPosition(LayoutEnum<TLabelPosition>(value, {{"lpAbove", TLabelPosition::lpAbove},
                                                        {"lpBelow", TLabelPosition::lpBelow},
                                                        {"lpLeft", TLabelPosition::lpLeft},
                                                        {"lpRight", TLabelPosition::lpRight}}));
  } else if (name == "LabelSpacing") {
    SetLabelSpacing(value.AsInteger());
  } else if (name == "OnChange") {
    OnChange = binder.Handler<TNotifyEvent>(value);
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
