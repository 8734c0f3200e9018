// The group box peer on Qt: a QGroupBox whose children are placed from its top-left corner.
#pragma once

#include <QGroupBox>

#include "forms/components/GroupBox.h"
#include "forms/qt/QtControlPeer.h"

namespace forms::qt {

class QtGroupBoxPeer : public QtControlPeer<IGroupBoxPeer, QGroupBox> {
 public:
  QtGroupBoxPeer(TGroupBox& groupBox, QWidget& parent);
  void SetText(const std::string& text) override;
};

}  // namespace forms::qt
