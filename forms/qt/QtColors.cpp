// Colours and pointer shapes on Qt.
#include <QApplication>
#include <QPalette>

#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"

namespace forms {
namespace qt {

// System colours are resolved on each call, so the result follows the current palette; it is fully
// opaque.
QColor ToQColor(TColor color) {
  const TColor rgb = backend::ResolveColor(color);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// Every cursor but crNone becomes the arrow; QtControlPeer::SetCursor handles crDefault before
// calling this, by unsetting the widget's cursor.
Qt::CursorShape ToCursorShape(TCursor cursor) {
  return cursor == crNone ? Qt::BlankCursor : Qt::ArrowCursor;
}

}  // namespace qt

TColor backend::ResolveColor(TColor color) {
  if (!IsSystemColor(color)) return color;
  const QPalette palette = QApplication::palette();
  QColor resolved;
  // The low byte alone picks the palette role; an index without a case gets the window background.
  switch (color & 0xFF) {
    case 0x0F:  // button face
      resolved = palette.color(QPalette::Button);
      break;
    case 0x08:  // window text
      resolved = palette.color(QPalette::WindowText);
      break;
    default:
      resolved = palette.color(QPalette::Window);
      break;
  }
  return RGBColor(resolved.red(), resolved.green(), resolved.blue());
}

}  // namespace forms
