// Pointer entries as the user makes them: a closed pop-up's pointer is no new entry.
#include "forms/qt/QtPointerEntry.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

#include "forms/qt/QtBackend.h"

namespace forms::qt {

PointerEntry::PointerEntry(QWidget& widget) : QObject(&widget), widget_(widget) {
  QApplication::instance()->installEventFilter(this);
}

bool PointerEntry::IsNew() {
  const bool wasInside = inside_;
  inside_ = true;
  return !wasInside;
}

namespace {

// On X11: whether the top-level window under the pointer is `window`, or the frame the window
// manager put around it, and not another window above it. True where it cannot be told.
bool OnTopUnderPointer(QWidget& window) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection) return true;
  xcb_window_t top = static_cast<xcb_window_t>(window.winId());
  XcbReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
  if (!tree) return true;
  const xcb_window_t root = tree->root;
  while (tree && tree->parent != root && tree->parent != XCB_NONE) {
    top = tree->parent;
    tree.reset(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
  }
  const XcbReply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
  return !pointer || pointer->child == top;
}

}  // namespace

bool PointerEntry::PointerOverWidget() const {
  return widget_.isVisible() && widget_.rect().contains(widget_.mapFromGlobal(QCursor::pos())) &&
         OnTopUnderPointer(*widget_.window());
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
