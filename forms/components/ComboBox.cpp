// TComboBox: a drop-down list to pick one of its items from.
#include "forms/components/ComboBox.h"

#include "forms/Exceptions.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/components/WinControl.h"

namespace forms {

// Holds the items and the selected index of a drop-down list and mirrors them to its peer. The
// index stays within -1 to count - 1, which Text relies on when it reads the item without a
// further check. The program's choice comes in through SetItemIndex, which tells the peer and
// fires no event; the user's comes through HandleChange, which fires OnChange and tells the peer
// nothing.
TComboBox::TComboBox() = default;

TComboBox::~TComboBox() = default;

void TComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The old index could lie beyond the end of the new list, so it is dropped before the peer gets
  // both.
  itemIndex_ = -1;
  if (peer_) peer_->SetItems(items_, itemIndex_);
}

void TComboBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  // Appending moves no item, so the selection stays valid.
  if (peer_) peer_->SetItems(items_, itemIndex_);
}

void TComboBox::SetItemIndex(int itemIndex) {
  // The size is cast to int because comparing -1 with an unsigned size would turn it into a huge
  // number and refuse it.
  if (itemIndex < -1 || itemIndex >= static_cast<int>(items_.size())) {
    throw Exception("combo box " + Name() + " has no item " + std::to_string(itemIndex) +
                    " (it has " + std::to_string(items_.size()) + ")");
  }
  itemIndex_ = itemIndex;
  if (peer_) peer_->SetItemIndex(itemIndex);
}

std::string TComboBox::Text() const {
  return itemIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(itemIndex_)];
}

void TComboBox::HandleChange(int itemIndex) {
  if (itemIndex < -1 || itemIndex >= static_cast<int>(items_.size())) return;
  itemIndex_ = itemIndex;
  if (OnChange) OnChange(this);
}

void TComboBox::CreatePeer() {
  if (peer_ || !Parent() || !Parent()->ContainerPeer()) return;
  peer_ = backend::CreateComboBoxPeer(*this, *Parent()->ContainerPeer());
  peer_->SetItems(items_, itemIndex_);
  SetControlPeer(peer_.get());
}

bool TComboBox::SetLayoutProperty(std::string_view name, const LayoutValue& value,
                                  LayoutBinder& binder) {
  if (name == "Style") {
    SetStyle(
        LayoutEnum<TComboBoxStyle>(value, {{"csDropDownList", TComboBoxStyle::csDropDownList}}));
  } else if (name == "Items.Strings") {
    SetItems(value.AsStrings());
  } else if (name == "ItemIndex") {
    value.AsInteger();  // checks the kind while the line is known
    layoutItemIndex_ = value;
  } else if (name == "OnChange") {
    OnChange = binder.Handler<TNotifyEvent>(value);
  } else {
    return TControl::SetLayoutProperty(name, value, binder);
  }
  return true;
}

void TComboBox::Loaded() {
  if (!layoutItemIndex_) return;
  // Copied and cleared before use, so that a second call applies nothing, even if this one throws.
  const LayoutValue value = *layoutItemIndex_;
  layoutItemIndex_.reset();
  try {
    SetItemIndex(value.AsInteger());
  } catch (const Exception& error) {
    // Thrown again with the layout value, which ties the message to its place in the layout.
    ThrowLayoutError(value, error.what());
  }
}

}  // namespace forms
