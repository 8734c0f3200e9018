// TPopupMenu and TMenuItem: the context menu of a control and its commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/Types.h"
#include "forms/components/Component.h"

namespace forms {

class TMenuItem : public TComponent {
 public:
  // "&" marks the access key; "-" makes the item a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool IsLine() const { return caption_ == "-"; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // Sub-items, in layout order.
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void InsertChild(TComponent& child) override;

  TNotifyEvent OnClick;
  void Click();

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;

 private:
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
 public:
  // The top-level items, in layout order.
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void InsertChild(TComponent& child) override;

  // Whether a context-menu request on a control that names this menu opens it.
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }

  // Opens the menu at a screen position and returns once it has closed; the chosen item's
  // click handler runs after that.
  void Popup(int x, int y);

  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;

 private:
  std::vector<TMenuItem*> items_;
  bool autoPopup_ = true;
};

// Tests may answer menus themselves: while a hook is set, Popup passes the menu and the
// position to it and clicks the item it returns (null: none). Returns the previous hook.
using PopupMenuHook = std::function<TMenuItem*(TPopupMenu& menu, TPoint at)>;
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook);

}  // namespace forms
