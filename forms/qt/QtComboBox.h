// The combo box peer on Qt: a non-editable QComboBox that reports only the user's picks.
#pragma once

#include <QComboBox>

#include "forms/components/ComboBox.h"
#include "forms/qt/QtControlPeer.h"

namespace forms::qt {

class QtComboBoxPeer : public QtControlPeer<IComboBoxPeer, QComboBox> {
 public:
  QtComboBoxPeer(TComboBox& comboBox, QWidget& parent);
  void SetItems(const std::vector<std::string>& items, int itemIndex) override;
  void SetItemIndex(int itemIndex) override;
};

}  // namespace forms::qt
