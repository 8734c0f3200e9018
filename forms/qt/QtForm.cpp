// The window peer on Qt: a top-level QWidget that reports to its TForm.
#include "forms/qt/QtForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QWindow>

#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtFirstFrame.h"
#include "forms/qt/QtFullScreen.h"
#include "forms/qt/QtPointerEntry.h"

namespace forms {
namespace qt {

namespace {

Qt::WindowFlags FlagsFor(const TForm& form) {
  Qt::WindowFlags flags = Qt::Window;
  switch (form.BorderStyle()) {
    case TFormBorderStyle::bsNone:
      flags |= Qt::FramelessWindowHint;
      break;
    case TFormBorderStyle::bsDialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
    default:
      break;
  }
  if (form.FormStyle() == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier),
          modifiers.testFlag(Qt::ControlModifier)};
}

}  // namespace

QtFormWidget::QtFormWidget(TForm& form)
    : QWidget(nullptr, FlagsFor(form)), form_(form), entry_(new PointerEntry(*this)) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  // Key preview: the form sees every key of its window before the focused control does.
  QApplication::instance()->installEventFilter(this);
}

void QtFormWidget::closeEvent(QCloseEvent* event) {
  // The form decides (close query, hide, end of the program); Qt must not close on its own.
  event->ignore();
  form_.HandleCloseRequest();
}

void QtFormWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (entry_->IsNew()) form_.HandleMouseEnter();
}

void QtFormWidget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QPoint at = event->globalPos();
  form_.HandleContextPopup({at.x(), at.y()}, event->reason() == QContextMenuEvent::Keyboard);
}

// Where the window manager has not set the frame's extents (yet), Qt measures the frame from the
// window that holds the program's window, and keeps what it measured. KWin makes that window 1 x 1
// first and sizes it later: measured then, the frame comes out smaller than nothing (-475 on
// the right of a dialog 476 wide), and a window centred with it lands with its corner on the
// centre. A frame below zero is no frame that is known.
namespace {
QMargins KnownFrameMargins(const QWindow& window) {
  const QMargins margins = window.frameMargins();
  if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) {
    return {};
  }
  return margins;
}
}  // namespace

// The frame's size is known only once the window manager has framed the mapped window (a
// window centred before that comes out too low and to the right by its title bar and borders);
// by the first paint the window is framed and mapped, and a form that waits for it hears of it.
void QtFormWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!form_.WaitsForFrame() || !windowHandle() || KnownFrameMargins(*windowHandle()).isNull()) {
    return;
  }
  form_.HandleFrameKnown();
}

bool QtFormWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  // Each key press is delivered once to its receiver; only the window's own widgets count.
  if (!target || target->window() != this) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const Word virtualKey = ToVirtualKey(key->key());
  if (virtualKey == 0) return false;
  if (form_.HandleKeyDown(virtualKey, ShiftOf(key->modifiers()))) return true;
  // Shift+F10 asks for the context menu, as the Menu key does (Qt reports only the latter).
  if (virtualKey == VK_F10 && key->modifiers() == Qt::ShiftModifier) {
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              target->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(target, &request);
    return true;
  }
  // Enter, Esc and access keys: a QWidget window has no dialog handling of its own.
  return form_.HandleDialogKey(virtualKey, ShiftOf(key->modifiers()));
}

QtWindowPeer::QtWindowPeer(TForm& form)
    : form_(form), widget_(std::make_unique<QtFormWidget>(form)) {}

QtWindowPeer::~QtWindowPeer() = default;

void QtWindowPeer::SetBounds(const TRect& bounds) {
  // Left and top place the window's frame; the client area lies inside it. Qt positions a
  // window that has not been shown yet by its client area, so the frame is added here.
  const TRect frame = FrameExtents();
  widget_->setGeometry(bounds.left + frame.left, bounds.top + frame.top, bounds.Width(),
                       bounds.Height());
  if (form_.BorderStyle() == TFormBorderStyle::bsDialog) widget_->setFixedSize(widget_->size());
  if (everShown_) FollowMonitorCoverage(*widget_);
}

void QtWindowPeer::SetVisible(bool visible) {
  if (visible) KeepAboveMainForm();
  std::optional<CoveredMonitor> fullScreenMonitor;
  const bool showing = visible && !widget_->isVisible();
  if (showing) fullScreenMonitor = FollowMonitorCoverage(*widget_);
  if (visible && !everShown_) ShowFirstFrameOnMap(*widget_);
  if (visible) everShown_ = true;
  widget_->setVisible(visible);
  if (showing && fullScreenMonitor) SettleFullScreen(*widget_, *fullScreenMonitor);
}

// The program's other windows belong to the main form: the window manager then keeps them
// above it, even where both stay on top and it would otherwise refuse to raise a window
// that did not ask for the focus itself.
void QtWindowPeer::KeepAboveMainForm() {
  TForm* main = form_.OwnerForm();
  if (!main) return;
  QWidget& mainWidget = WidgetOf(*main->WindowPeer());
  widget_->winId();  // the native window must exist to name its owner
  mainWidget.winId();
  widget_->windowHandle()->setTransientParent(mainWidget.windowHandle());
}

void QtWindowPeer::SetCursor(TCursor cursor) {
  if (cursor == crDefault) {
    widget_->unsetCursor();
  } else {
    widget_->setCursor(ToCursorShape(cursor));
  }
}

void QtWindowPeer::Invalidate() { widget_->update(); }

TPoint QtWindowPeer::ClientToScreen(TPoint point) const {
  const QPoint screen = widget_->mapToGlobal(QPoint(point.x, point.y));
  return {screen.x(), screen.y()};
}

void QtWindowPeer::SetCaption(const std::string& caption) {
  widget_->setWindowTitle(ToQString(caption));
}

void QtWindowPeer::SetColor(TColor color) {
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget_->setPalette(palette);
}

void QtWindowPeer::SetFlag(Qt::WindowType flag, bool on) {
  if (widget_->windowFlags().testFlag(flag) == on) return;
  const bool wasVisible = widget_->isVisible();
  widget_->setWindowFlag(flag, on);  // hides a visible window
  if (wasVisible) widget_->show();
}

void QtWindowPeer::SetStayOnTop(bool stayOnTop) { SetFlag(Qt::WindowStaysOnTopHint, stayOnTop); }

void QtWindowPeer::BringToFront() {
  widget_->raise();
  widget_->activateWindow();
}

void QtWindowPeer::Repaint() { widget_->repaint(); }

TRect QtWindowPeer::FrameExtents() const {
  if (form_.BorderStyle() == TFormBorderStyle::bsNone) return {};
  widget_->winId();  // the window manager answers for a native window only
  const QMargins margins = KnownFrameMargins(*widget_->windowHandle());
  return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

QWidget& WidgetOf(IControlPeer& peer) { return dynamic_cast<QtWidgetPeer&>(peer).Widget(); }

}  // namespace qt

std::unique_ptr<IWindowPeer> backend::CreateWindowPeer(TForm& form) {
  return std::make_unique<qt::QtWindowPeer>(form);
}

}  // namespace forms
