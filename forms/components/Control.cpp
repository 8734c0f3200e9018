// TControl: a component with a place on a form: bounds, visibility, alignment, pointer.
#include "forms/components/Control.h"

#include "forms/Exceptions.h"
#include "forms/components/Form.h"
#include "forms/components/Layout.h"
#include "forms/components/Menus.h"
#include "forms/components/WinControl.h"

namespace forms {

// Keeps a control's place, look and state, and passes them to its peer when there is one. Setters
// store first, so a control can be set up before its peer exists; SetControlPeer then hands over
// the stored state. The parent chain decides much of the rest: it supplies the font while
// ParentFont is on, the area an alClient control fills, the popup menu where a control has none,
// and whether the focus can be taken.
void TControl::SetParent(TWinControl* parent) {
  parent_ = parent;
  if (!parent_) return;
  // Read before the control is added, so the count is that of its earlier siblings: the first
  // control gets 0, the third 2.
  tabOrder_ = static_cast<int>(parent_->Controls().size());
  parent_->AddControl(*this);
  // Setting the flag to its own value fetches the new parent's font if the control follows it.
  SetParentFont(parentFont_);
}

// The search starts at the control itself, so a form returns itself; a control not placed on a
// form gets null.
TForm* TControl::ParentForm() const {
  for (const TControl* control = this; control; control = control->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(const_cast<TControl*>(control))) return form;
  }
  return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, left + width, top + height};
  if (controlPeer_) controlPeer_->SetBounds(bounds_);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (controlPeer_) controlPeer_->SetVisible(visible);
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  Realign();
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (controlPeer_) controlPeer_->SetCursor(cursor);
}

void TControl::HandleMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

TPoint TControl::ClientToScreen(TPoint point) const {
  return controlPeer_ ? controlPeer_->ClientToScreen(point) : point;
}

void TControl::HandleContextPopup(TPoint screenPosition, bool fromKeyboard) {
  // A control without a menu passes the request up the parents; one whose menu has AutoPopup off
  // ends it there, without asking the parent.
  if (!popupMenu_) {
    if (parent_) parent_->HandleContextPopup(screenPosition, fromKeyboard);
    return;
  }
  if (!popupMenu_->AutoPopup()) return;
  // A request from the keyboard has no pointer position, so the menu opens at the top left of the
  // control that has the menu, which may be a parent of the focused one.
  const TPoint at = fromKeyboard ? ClientToScreen({0, 0}) : screenPosition;
  popupMenu_->Popup(at.x, at.y);
}

void TControl::Realign() {
  if (align_ != TAlign::alClient || !parent_) return;
  SetBounds(0, 0, parent_->ClientWidth(), parent_->ClientHeight());
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (controlPeer_) controlPeer_->SetEnabled(enabled);
}

void TControl::SetTabOrder(int tabOrder) {
  tabOrder_ = tabOrder;
  // The form itself is left out: its own tab order has no place among its controls.
  if (TForm* form = ParentForm(); form && form != this) form->ApplyTabOrder();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  // A font of its own ends following the parent; otherwise the next parent change would overwrite
  // it.
  parentFont_ = false;
  FontChanged();
}

void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  // Switching the flag off keeps the current font.
  if (!parentFont_ || !parent_) return;
  font_ = parent_->Font();
  FontChanged();
}

void TControl::FontChanged() {
  if (controlPeer_) controlPeer_->SetFont(font_);
}

void TControl::ChangeScale(int multiplier, int divisor) {
  // An alClient control takes its bounds from the parent's client area in Realign, so they are not
  // scaled here.
  if (align_ != TAlign::alClient) {
    const TRect scaled = ScaleLayoutBounds(bounds_, multiplier, divisor);
    SetBounds(scaled.left, scaled.top, scaled.Width(), scaled.Height());
  }
  // Only a control's own font is scaled, at 120 / 96 from a height of 16 to 20; one that follows
  // its parent takes the font from there.
  if (!parentFont_) {
    font_.height = ScaleLayoutValue(font_.height, multiplier, divisor);
    FontChanged();
  }
}

bool TControl::CanFocus() const {
  if (!TabStop()) return false;
  // One hidden or disabled ancestor is enough to refuse the focus.
  for (const TControl* control = this; control; control = control->Parent()) {
    if (!control->Visible() || !control->Enabled()) return false;
  }
  return true;
}

void TControl::SetFocus() {
  // Callers that cannot be sure ask CanFocus first, as TButton does for its access key. Without a
  // peer the call passes the check and does nothing more.
  if (!CanFocus()) throw Exception("cannot focus " + Name() + ": hidden, disabled or no input");
  if (controlPeer_) controlPeer_->SetFocus();
}

bool TControl::Focused() const { return controlPeer_ && controlPeer_->Focused(); }

bool TControl::HandleAccelerator(Word) { return false; }

void TControl::SetControlPeer(IControlPeer* peer) {
  controlPeer_ = peer;
  if (!peer) return;
  peer->SetFont(font_);
  peer->SetEnabled(enabled_);
  peer->SetBounds(bounds_);
  peer->SetCursor(cursor_);
  // Visibility comes last, so that the peer has its font, bounds and cursor before it shows.
  peer->SetVisible(visible_);
}

bool TControl::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                 LayoutBinder& binder) {
  if (name == "Left") {
    // Each of the four lines changes one value and keeps the other three, so they may come in any
    // order.
    SetBounds(value.AsInteger(), Top(), Width(), Height());
  } else if (name == "Top") {
    SetBounds(Left(), value.AsInteger(), Width(), Height());
  } else if (name == "Width") {
    SetBounds(Left(), Top(), value.AsInteger(), Height());
  } else if (name == "Height") {
    SetBounds(Left(), Top(), Width(), value.AsInteger());
  } else if (name == "Visible") {
    SetVisible(value.AsBoolean());
  } else if (name == "Cursor") {
    SetCursor(LayoutEnum<TCursor>(value, {{"crDefault", crDefault}, {"crNone", crNone}}));
  } else if (name == "Align") {
    SetAlign(LayoutEnum<TAlign>(value, {{"alNone", TAlign::alNone},
                                        {"alTop", TAlign::alTop},
                                        {"alBottom", TAlign::alBottom},
                                        {"alLeft", TAlign::alLeft},
                                        {"alRight", TAlign::alRight},
                                        {"alClient", TAlign::alClient}}));
  } else if (name == "PopupMenu") {
    binder.Reference(value, [this, value](TComponent& component) {
      auto* menu = dynamic_cast<TPopupMenu*>(&component);
      if (!menu) ThrowLayoutError(value, component.Name() + " is no popup menu");
      SetPopupMenu(menu);
    });
  } else if (name == "Enabled") {
    SetEnabled(value.AsBoolean());
  } else if (name == "TabOrder") {
    SetTabOrder(value.AsInteger());
  } else if (name == "ParentFont") {
    SetParentFont(value.AsBoolean());
  } else if (TFont font = font_; SetFontProperty(font, name, value)) {
    // Going through SetFont, a font property also switches ParentFont off; a later ParentFont of
    // True takes the parent's font again.
    SetFont(font);
  } else if (name == "OnMouseEnter") {
    OnMouseEnter = binder.Handler<TNotifyEvent>(value);
  } else {
    // The base class knows only Name and returns false for the rest, which tells the caller that
    // the property does not exist.
    return TComponent::SetLayoutProperty(name, value, binder);
  }
  return true;
}

}  // namespace forms
