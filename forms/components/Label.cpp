// TLabel: a text on a form, on one line or word-wrapped within its width.
#include "forms/components/Label.h"

#include "forms/components/Accelerators.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {

// Stores the label's settings, mirrors them into its peer and fits the control to its text. Only
// the peer can measure text, so AdjustSize does nothing before CreatePeer, which replays the
// stored settings and then fits the size once. After that, changes of caption, wrapping, font or
// AutoSize measure again.
TLabel::TLabel() = default;

TLabel::~TLabel() = default;

void TLabel::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // The peer gets the text without its accelerator marks; caption_ keeps them for
  // HandleAccelerator.
  if (peer_) peer_->SetText(StripAccelerators(caption_));
  AdjustSize();
}

void TLabel::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  if (peer_) peer_->SetWordWrap(wordWrap);
  AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  if (peer_) peer_->SetTransparent(transparent);
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (peer_) peer_->SetAlignment(alignment);
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!autoSize_ || !peer_ || Align() != TAlign::alNone) return;
  // Wrapped text is measured within the current width, so only the height can change; 0 asks for
  // the unwrapped size.
  const TTextExtent extent = peer_->MeasureText(wordWrap_ ? Width() : 0);
  const int width = wordWrap_ ? Width() : extent.width;
  // A right-aligned label keeps its right edge, a centred one its centre.
  int left = Left();
  // With left 10, width 100 and a text 60 wide, right-justified moves left to 50 (right edge still
  // 110) and centred moves it to 30 (centre still 60).
  if (alignment_ == TAlignment::taRightJustify) left += Width() - width;
  if (alignment_ == TAlignment::taCenter) left += (Width() - width) / 2;
  SetBounds(left, Top(), width, extent.height);
}

// True only when focus was really handed on. Key 0 is refused first, so it cannot match a caption
// without an access key.
bool TLabel::HandleAccelerator(Word key) {
  if (key == 0 || AcceleratorKey(caption_) != key || !focusControl_) return false;
  if (!focusControl_->CanFocus()) return false;
  focusControl_->SetFocus();
  return true;
}

void TLabel::CreatePeer() {
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateLabelPeer(*this, *Parent()->ContainerPeer());
  peer_->SetText(StripAccelerators(caption_));
  peer_->SetWordWrap(wordWrap_);
  peer_->SetTransparent(transparent_);
  peer_->SetAlignment(alignment_);
  SetControlPeer(peer_.get());
  // Comes last, since measuring depends on the text and wrapping the peer was just given.
  AdjustSize();
}

TAlignment LayoutAlignment(const LayoutValue& value) {
  return LayoutEnum<TAlignment>(value, {{"taLeftJustify", TAlignment::taLeftJustify},
                                        {"taRightJustify", TAlignment::taRightJustify},
                                        {"taCenter", TAlignment::taCenter}});
}

bool TLabel::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                               LayoutBinder& binder) {
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else if (name == "WordWrap") {
    SetWordWrap(value.AsBoolean());
  } else if (name == "Transparent") {
    SetTransparent(value.AsBoolean());
  } else if (name == "AutoSize") {
    SetAutoSize(value.AsBoolean());
  } else if (name == "FocusControl") {
    // The named component may come later in the layout, so the lookup waits for ResolveReferences.
    // The callback holds `this`, so the label must live until then.
    binder.Reference(value, [this, value](TComponent& component) {
      auto* control = dynamic_cast<TControl*>(&component);
      if (!control) ThrowLayoutError(value, component.Name() + " is no control");
      SetFocusControl(control);
    });
  } else if (name == "Alignment") {
    SetAlignment(LayoutAlignment(value));
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
