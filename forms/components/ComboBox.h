// TComboBox: a drop-down list to pick one of its items from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/components/Control.h"
#include "forms/components/Layout.h"
#include "forms/components/StdCtrlPeers.h"

namespace forms {

class TComboBox : public TControl {
 public:
  TComboBox();
  ~TComboBox() override;

  // csDropDownList: the user picks an item and cannot type a text.
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }

  const std::vector<std::string>& Items() const { return items_; }
  // Replaces the items; nothing is selected afterwards.
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string item);

  // The selected item's index, -1 when none is (the box then shows nothing). Setting it
  // fires no event; an index outside -1 .. count-1 throws forms::Exception.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int itemIndex);
  // The selected item's text, or empty.
  std::string Text() const;

  // The user picked another item.
  TNotifyEvent OnChange;

  // From the backend: the user selected item `itemIndex`.
  void HandleChange(int itemIndex);

  bool TabStop() const override { return true; }
  // ItemIndex may stand before Items.Strings in a layout: it is applied once all is read.
  bool SetLayoutProperty(std::string_view name, const LayoutValue& value,
                         LayoutBinder& binder) override;
  void Loaded() override;
  void CreatePeer() override;

 private:
  TComboBoxStyle style_ = TComboBoxStyle::csDropDownList;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  std::optional<LayoutValue> layoutItemIndex_;
  std::unique_ptr<IComboBoxPeer> peer_;
};

}  // namespace forms
