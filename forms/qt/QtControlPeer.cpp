// What every Qt peer of a child control shares; the Tab-key order of peers.
#include "forms/qt/QtControlPeer.h"

#include <QPalette>

#include "forms/components/StdCtrlBackend.h"

namespace forms {
namespace qt {

QFont ToQFont(const TFont& font) {
  QFont result(ToQString(font.name));
  // A positive height counts the font's internal leading too; the pixel size is close enough.
  result.setPixelSize(font.height < 0 ? -font.height : (font.height > 0 ? font.height : 12));
  result.setBold(font.bold);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  return result;
}

void ApplyFont(QWidget& widget, const TFont& font) {
  widget.setFont(ToQFont(font));
  if (font.color == clWindowText) return;  // the style's own text colours
  QPalette palette = widget.palette();
  const QColor color = ToQColor(font.color);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
  }
  widget.setPalette(palette);
}

QString PlainMnemonicText(const std::string& text) {
  return ToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace qt

void backend::SetTabOrder(const std::vector<IControlPeer*>& peers) {
  QWidget* previous = nullptr;
  for (IControlPeer* peer : peers) {
    auto* holder = dynamic_cast<qt::QtWidgetPeer*>(peer);
    if (!holder) continue;
    QWidget* widget = &holder->Widget();
    // Qt leaves the order alone for a pair with a widget that takes no focus (a label, a
    // group box); their own children are in the list in their place.
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace forms
