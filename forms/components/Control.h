// TControl: a component with a place on a form: bounds, visibility, alignment, pointer.
#pragma once

#include <memory>
#include <vector>

#include "forms/Types.h"
#include "forms/components/Component.h"
#include "forms/components/Font.h"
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

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The place in its parent's Tab-key order: lower first, equal ones in layout order.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int tabOrder);

  // The font the control draws with. While ParentFont is set it follows the parent's font;
  // setting a font of its own clears ParentFont.
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Whether Tab and the form's first focus may land on this control (input controls).
  virtual bool TabStop() const { return false; }
  // Visible and enabled up to the form, and a control that takes the focus.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  // From the form: Alt+`key` was pressed. A control whose caption has that access key acts
  // on it and returns true.
  virtual bool HandleAccelerator(Word key);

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

  // Scales the control's place (unless it is aligned to fill its parent, which places it)
  // and its own font; a font taken from the parent follows the parent's.
  void ChangeScale(int multiplier, int divisor) override;

 protected:
  // The peer when it exists; set by CreatePeer.
  IControlPeer* ControlPeer() const { return controlPeer_; }
  void SetControlPeer(IControlPeer* peer);
  // The font changed (its own, or its parent's while ParentFont is set).
  virtual void FontChanged();

  friend class TWinControl;  // sets inherited fonts and orders its children's peers

 private:
  TWinControl* parent_ = nullptr;
  TRect bounds_;
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  bool enabled_ = true;
  int tabOrder_ = 0;
  TFont font_;
  bool parentFont_ = true;
  IControlPeer* controlPeer_ = nullptr;
};

}  // namespace forms
