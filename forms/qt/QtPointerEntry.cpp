// Pointer entries as the user makes them: a closed pop-up's pointer is no new entry.
#include "forms/qt/QtPointerEntry.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace forms::qt {

PointerEntry::PointerEntry(QWidget& widget) : QObject(&widget), widget_(widget) {
  QApplication::instance()->installEventFilter(this);
}

bool PointerEntry::IsNew() {
  const bool wasInside = inside_;
  inside_ = true;
  return !wasInside;
}

bool PointerEntry::PointerOverWidget() const {
  return widget_.isVisible() && widget_.rect().contains(widget_.mapFromGlobal(QCursor::pos()));
}

bool PointerEntry::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Leave:
      // While a pop-up is open it has the pointer, and the widget beneath it is told the
      // pointer left; whether it really did is decided when the pop-up closes.
      if (watched == &widget_ && !QApplication::activePopupWidget()) inside_ = false;
      break;
    case QEvent::Hide: {
      const auto* hidden = qobject_cast<QWidget*>(watched);
      if (hidden && hidden->windowType() == Qt::Popup && inside_) inside_ = PointerOverWidget();
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace forms::qt
