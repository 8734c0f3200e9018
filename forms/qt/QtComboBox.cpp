// The combo box peer on Qt: a non-editable QComboBox that reports only the user's picks.
#include "forms/qt/QtComboBox.h"

#include <QSignalBlocker>
#include <QStringList>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QtComboBoxPeer::QtComboBoxPeer(TComboBox& comboBox, QWidget& parent)
    : QtControlPeer(comboBox, new QComboBox(&parent)) {
  widget_->setEditable(false);
  // Every pick of the user, by the drop-down list, the keyboard or the wheel, including a
  // pick of the entry already shown; the program's own changes do not raise it.
  QObject::connect(widget_.data(), &QComboBox::activated, widget_.data(),
                   [&comboBox](int index) { comboBox.HandleChange(index); });
}

void QtComboBoxPeer::SetItems(const std::vector<std::string>& items, int itemIndex) {
  if (!widget_) return;
  const QSignalBlocker mute(widget_.data());
  QStringList texts;
  for (const std::string& item : items) texts.append(ToQString(item));
  widget_->clear();
  widget_->addItems(texts);
  widget_->setCurrentIndex(itemIndex);
}

void QtComboBoxPeer::SetItemIndex(int itemIndex) {
  if (!widget_) return;
  const QSignalBlocker mute(widget_.data());
  widget_->setCurrentIndex(itemIndex);
}

}  // namespace qt

std::unique_ptr<IComboBoxPeer> backend::CreateComboBoxPeer(TComboBox& comboBox,
                                                           IControlPeer& parent) {
  return std::make_unique<qt::QtComboBoxPeer>(comboBox, qt::WidgetOf(parent));
}

}  // namespace forms
