// TControl: a component with a place on a form: bounds, visibility, alignment, pointer.
#pragma once

#include <memory>
#include <vector>

#include "forms/Types.h"
#include "forms/components/Component.h"
#include "forms/components/Peers.h"

namespace forms {

class TForm;
class TWinControl;
class TPopupMenu;

class TControl : public TComponent {
 public:
  // The control this one is placed in (a form, a group box), or null.
  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  // The form this control is on (itself for a form), or null.
  TForm* ParentForm() const;

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect BoundsRect() const { return bounds_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The context menu a context-menu request on this control opens (if its AutoPopup
  // allows); a control without one passes the request to its parent.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  // Screen coordinates of a point in the control's client area (needs the peer).
  TPoint ClientToScreen(TPoint point) const;

  TNotifyEvent OnMouseEnter;

  // From the backend: the pointer entered the control.
  void HandleMouseEnter();
  // From the backend: a context-menu request, by the pointer at a screen position or from
  // the keyboard (the menu then opens at the control's top-left corner).
  void HandleContextPopup(TPoint screenPosition, bool fromKeyboard);

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;

  // Creates the native peer (the parent's exists) and replays every property into it.
  virtual void CreatePeer() {}
  // The parent's client area changed size: apply the alignment.
  void Realign();

 protected:
  // The peer when it exists; set by CreatePeer.
  IControlPeer* ControlPeer() const { return controlPeer_; }
  void SetControlPeer(IControlPeer* peer);

 private:
  TWinControl* parent_ = nullptr;
  TRect bounds_;
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  IControlPeer* controlPeer_ = nullptr;
};

}  // namespace forms
