// TRadioButton: one choice of a group; the radio buttons of one parent form the group.
#include "forms/components/RadioButton.h"

#include "forms/components/Accelerators.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {

TRadioButton::TRadioButton() = default;

TRadioButton::~TRadioButton() = default;

void TRadioButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // The stored caption keeps its "&", since HandleAccelerator reads the access key from it.
  if (peer_) peer_->SetText(StripAccelerators(caption_));
}

// Checking B while A is checked calls SetChecked(false) on A, which stops there because only
// checking touches siblings. Unchecking the checked button directly leaves the group with none
// checked.
void TRadioButton::SetChecked(bool checked) {
  checked_ = checked;
  if (peer_) peer_->SetChecked(checked);
  if (checked) UncheckSiblings();
}

void TRadioButton::UncheckSiblings() {
  if (!Parent()) return;
  for (TControl* control : Parent()->Controls()) {
    auto* sibling = dynamic_cast<TRadioButton*>(control);
    if (sibling && sibling != this && sibling->checked_) sibling->SetChecked(false);
  }
}

void TRadioButton::HandleClick() {
  // A click on a button already checked changes nothing, so it fires no event.
  if (checked_) return;
  SetChecked(true);
  if (OnClick) OnClick(this);
}

bool TRadioButton::HandleAccelerator(Word key) {
  // Key 0 is refused before the comparison, so it can match no caption.
  if (key == 0 || AcceleratorKey(caption_) != key || !CanFocus()) return false;
  SetFocus();
  HandleClick();
  // The key counts as used even if the button was already checked, which ends the parent's search.
  return true;
}

void TRadioButton::CreatePeer() {
  // Without a parent peer this does nothing and can be called again later; an existing peer is
  // kept.
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateRadioButtonPeer(*this, *Parent()->ContainerPeer());
  // Setters called before the peer existed only stored their values, so the text and state are
  // handed over now. The control base gets a plain pointer, while peer_ keeps ownership.
  peer_->SetText(StripAccelerators(caption_));
  peer_->SetChecked(checked_);
  SetControlPeer(peer_.get());
}

bool TRadioButton::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                     LayoutBinder& binder) {
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else if (name == "Checked") {
    SetChecked(value.AsBoolean());
  } else if (name == "OnClick") {
    OnClick = binder.Handler<TNotifyEvent>(value);
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
