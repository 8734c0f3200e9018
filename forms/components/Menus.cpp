// TPopupMenu and TMenuItem: the context menu of a control and its commands.
#include "forms/components/Menus.h"

#include "forms/components/Backend.h"
#include "forms/components/Layout.h"

namespace forms {
namespace {
// The function-local static is built on first use, so a hook can be set before main without
// depending on initialisation order.
PopupMenuHook& Hook() {
  static PopupMenuHook hook;
  return hook;
}

// Sub-items are placed in their menu or item; anything else cannot be.
TMenuItem& AsMenuItem(TComponent& owner, TComponent& child) {
  auto* item = dynamic_cast<TMenuItem*>(&child);
  // The qualified call skips the override that called this function; a virtual call would come
  // back here without end. It must not return, because item is null at this point.
  if (!item) owner.TComponent::InsertChild(child);
  return *item;
}
}  // namespace

void TMenuItem::InsertChild(TComponent& child) { items_.push_back(&AsMenuItem(*this, child)); }

void TMenuItem::Click() {
  // Visibility isn't checked here, only the enabled state.
  if (enabled_ && OnClick) OnClick(this);
}

bool TMenuItem::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                  LayoutBinder& binder) {
  if (name == "Caption") {
    SetCaption(value.AsString());
  } else if (name == "Enabled") {
    SetEnabled(value.AsBoolean());
  } else if (name == "Visible") {
    SetVisible(value.AsBoolean());
  } else if (name == "OnClick") {
    OnClick = binder.Handler<TNotifyEvent>(value);
  } else {
    return TComponent::SetLayoutProperty(name, value, binder);
  }
  return true;
}

void TPopupMenu::InsertChild(TComponent& child) { items_.push_back(&AsMenuItem(*this, child)); }

void TPopupMenu::Popup(int x, int y) {
  // The hook's answer goes through the same Click as the backend's, so a disabled item it returns
  // still fires nothing.
  TMenuItem* chosen = Hook() ? Hook()(*this, {x, y}) : backend::TrackPopupMenu(*this, {x, y});
  if (chosen) chosen->Click();
}

bool TPopupMenu::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                   LayoutBinder& binder) {
  if (name == "AutoPopup") {
    SetAutoPopup(value.AsBoolean());
    return true;
  }
  return TComponent::SetLayoutProperty(name, value, binder);
}

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook) {
  PopupMenuHook previous = std::move(Hook());
  // The moved-from function is left unspecified, so this assignment must follow; an empty hook
  // sends Popup back to the backend.
  Hook() = std::move(hook);
  return previous;
}

}  // namespace forms
