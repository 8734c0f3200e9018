// TGroupBox: a captioned frame that holds controls (radio buttons form one group in it).
#include "forms/components/GroupBox.h"

#include "forms/components/Accelerators.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlBackend.h"

namespace forms {

// Serves as a control in its parent and as a container for its own children, whose peers are
// created inside its peer. The caption keeps its access-key marks for HandleAccelerator, and the
// peer gets the text without them.
TGroupBox::TGroupBox() = default;

TGroupBox::~TGroupBox() = default;

void TGroupBox::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (peer_) peer_->SetText(StripAccelerators(caption_));
}

bool TGroupBox::HandleAccelerator(Word key) {
  if (key != 0 && AcceleratorKey(caption_) == key) {
    // If nothing inside can take the focus, the key goes on to the base class.
    for (TControl* control : TabOrderedControls()) {
      if (control->CanFocus()) {
        control->SetFocus();
        return true;
      }
    }
  }
  return TWinControl::HandleAccelerator(key);
}

void TGroupBox::CreatePeer() {
  // Without the parent's peer there is nowhere to create this one, so the parent's must come
  // first.
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateGroupBoxPeer(*this, *Parent()->ContainerPeer());
  peer_->SetText(StripAccelerators(caption_));
  CreateChildPeers();
  SetControlPeer(peer_.get());
}

bool TGroupBox::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                  LayoutBinder& binder) {
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
