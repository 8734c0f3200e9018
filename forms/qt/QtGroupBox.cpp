// The group box peer on Qt: a QGroupBox whose children are placed from its top-left corner.
#include "forms/qt/QtGroupBox.h"

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QtGroupBoxPeer::QtGroupBoxPeer(TGroupBox& groupBox, QWidget& parent)
    : QtControlPeer(groupBox, new QGroupBox(&parent)) {
  widget_->setFocusPolicy(Qt::NoFocus);
}

void QtGroupBoxPeer::SetText(const std::string& text) {
  if (widget_) widget_->setTitle(PlainMnemonicText(text));
}

}  // namespace qt

std::unique_ptr<IGroupBoxPeer> backend::CreateGroupBoxPeer(TGroupBox& groupBox,
                                                           IControlPeer& parent) {
  return std::make_unique<qt::QtGroupBoxPeer>(groupBox, qt::WidgetOf(parent));
}

}  // namespace forms
