// What every Qt peer of a child control shares: one main widget in the parent's widget, the
// control's name as its object name, and the common properties.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "forms/components/Control.h"
#include "forms/components/Font.h"
#include "forms/qt/QtBackend.h"

namespace forms::qt {

// The Qt font for a library font: a negative height is the character height in pixels.
QFont ToQFont(const TFont& font);
// Sets the widget's font and text colour.
void ApplyFont(QWidget& widget, const TFont& font);
// Text for a Qt widget that would read "&" as a mnemonic mark: shown as it is.
QString PlainMnemonicText(const std::string& text);

template <class Interface, class W>
class QtControlPeer : public Interface, public QtWidgetPeer {
 public:
  // Takes `widget`, already created in its parent widget (which deletes it when it goes
  // first).
  QtControlPeer(const TControl& control, W* widget) : widget_(widget) {
    widget->setObjectName(ToQString(control.Name()));
  }
  ~QtControlPeer() override { delete widget_.data(); }

  void SetBounds(const TRect& bounds) override {
    if (widget_) widget_->setGeometry(ToQRect(bounds));
  }
  void SetVisible(bool visible) override {
    if (widget_) widget_->setVisible(visible);
  }
  void SetCursor(TCursor cursor) override {
    if (!widget_) return;
    if (cursor == crDefault) {
      widget_->unsetCursor();
    } else {
      widget_->setCursor(ToCursorShape(cursor));
    }
  }
  void Invalidate() override {
    if (widget_) widget_->update();
  }
  TPoint ClientToScreen(TPoint point) const override {
    if (!widget_) return point;
    const QPoint screen = widget_->mapToGlobal(QPoint(point.x, point.y));
    return {screen.x(), screen.y()};
  }
  void SetEnabled(bool enabled) override {
    if (widget_) widget_->setEnabled(enabled);
  }
  void SetFont(const TFont& font) override {
    if (widget_) ApplyFont(*widget_, font);
  }
  void SetFocus() override {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
  }
  // The window's focus widget, whether or not the window is active now.
  bool Focused() const override {
    return widget_ && widget_->window()->focusWidget() == widget_.data();
  }
  QWidget& Widget() override { return *widget_; }

 protected:
  QPointer<W> widget_;
};

}  // namespace forms::qt
