// TWinControl: a control that holds other controls (a form, a group box).
#pragma once

#include <vector>

#include "forms/components/Control.h"

namespace forms {

class TWinControl : public TControl {
 public:
  // The controls placed in this one, in layout order.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // From TControl::SetParent.
  void AddControl(TControl& control) { controls_.push_back(&control); }

  // A control of the layout nested in this one is placed in it.
  void InsertChild(TComponent& child) override;

  // The area children are placed in; child positions are relative to its top-left corner.
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  void SetBounds(int left, int top, int width, int height) override;

  // The native peer children's peers are created in; null until it exists.
  virtual IControlPeer* ContainerPeer() const = 0;

  // Every control inside this one in Tab-key order: each child by its TabOrder, and after a
  // child that holds controls, the controls it holds.
  std::vector<TControl*> TabOrderedControls() const;
  // Makes the Tab key follow TabOrderedControls among the peers that exist.
  void ApplyTabOrder();

  // Offers the access key to the controls inside, in Tab-key order.
  bool HandleAccelerator(Word key) override;

 protected:
  void CreateChildPeers();
  // Passes the font on to the children that follow their parent's font.
  void FontChanged() override;

 private:
  std::vector<TControl*> ChildrenInTabOrder() const;

  std::vector<TControl*> controls_;
};

}  // namespace forms
