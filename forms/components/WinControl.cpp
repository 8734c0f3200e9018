// TWinControl: a control that holds other controls (a form, a group box).
#include "forms/components/WinControl.h"

#include <algorithm>

#include "forms/Exceptions.h"
#include "forms/components/StdCtrlBackend.h"

namespace forms {

void TWinControl::InsertChild(TComponent& child) {
  auto* control = dynamic_cast<TControl*>(&child);
  // The base call must not return for a child that is no control, as the next line uses the
  // pointer.
  if (!control) TComponent::InsertChild(child);
  control->SetParent(this);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // The new size is stored first, because the default ClientWidth and ClientHeight are read from
  // it when children realign.
  TControl::SetBounds(left, top, width, height);
  for (TControl* control : controls_) control->Realign();
}

void TWinControl::CreateChildPeers() {
  for (TControl* control : controls_) control->CreatePeer();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* control : controls_) {
    // Setting the flag again, though already true, is what passes the changed font on.
    if (control->ParentFont()) control->SetParentFont(true);
  }
}

std::vector<TControl*> TWinControl::ChildrenInTabOrder() const {
  std::vector<TControl*> children = controls_;
  // The sort works on a copy, so controls_ keeps layout order, and it is stable, so equal values
  // do too: TabOrder 1, 0, 1 gives the second child, then the first, then the third.
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return children;
}

// Walks depth first: a group box with TabOrder 0 holding two radio buttons, beside a button with
// TabOrder 1, gives box, both radio buttons, button.
std::vector<TControl*> TWinControl::TabOrderedControls() const {
  std::vector<TControl*> ordered;
  for (TControl* child : ChildrenInTabOrder()) {
    ordered.push_back(child);
    if (const auto* holder = dynamic_cast<const TWinControl*>(child)) {
      const std::vector<TControl*> inner = holder->TabOrderedControls();
      ordered.insert(ordered.end(), inner.begin(), inner.end());
    }
  }
  return ordered;
}

void TWinControl::ApplyTabOrder() {
  std::vector<IControlPeer*> peers;
  for (const TControl* control : TabOrderedControls()) {
    if (control->ControlPeer()) peers.push_back(control->ControlPeer());
  }
  // Controls without a peer were left out, and fewer than two peers have no order to set.
  if (peers.size() > 1) backend::SetTabOrder(peers);
}

bool TWinControl::HandleAccelerator(Word key) {
  for (TControl* child : ChildrenInTabOrder()) {
    // A hidden or disabled holder is skipped with everything inside it. A nested holder runs this
    // same search, and the first control to take the key ends it.
    if (child->Visible() && child->Enabled() && child->HandleAccelerator(key)) return true;
  }
  return false;
}

}  // namespace forms
