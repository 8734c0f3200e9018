// TWinControl: a control that holds other controls (a form, a group box).
#include "forms/components/WinControl.h"

#include "forms/Exceptions.h"

namespace forms {

void TWinControl::InsertChild(TComponent& child) {
  auto* control = dynamic_cast<TControl*>(&child);
  if (!control) TComponent::InsertChild(child);
  control->SetParent(this);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  for (TControl* control : controls_) control->Realign();
}

void TWinControl::CreateChildPeers() {
  for (TControl* control : controls_) control->CreatePeer();
}

}  // namespace forms
