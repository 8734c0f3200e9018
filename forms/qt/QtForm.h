// The window peer on Qt: a top-level QWidget that reports to its TForm.
#pragma once

#include <QWidget>

#include "forms/components/Form.h"
#include "forms/components/Peers.h"
#include "forms/qt/QtBackend.h"

namespace forms::qt {

class PointerEntry;

class QtFormWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QtFormWidget(TForm& form);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Installed on the whole application, so it sees other windows' events too and passes on all but
  // key presses to this window's widgets; returning true keeps the key from the focused control.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TForm& form_;
  PointerEntry* entry_;  // owned by the widget
};

class QtWindowPeer : public IWindowPeer, public QtWidgetPeer {
 public:
  explicit QtWindowPeer(TForm& form);
  ~QtWindowPeer() override;

  // Width and height are the client area's, while left and top are the frame's: left 100 with a
  // 4-pixel border puts the client area at 104.
  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override;
  void Invalidate() override;
  TPoint ClientToScreen(TPoint point) const override;
  void SetCaption(const std::string& caption) override;
  void SetColor(TColor color) override;
  void SetStayOnTop(bool stayOnTop) override;
  void BringToFront() override;
  void Repaint() override;
  // All zeros for bsNone, or while any margin Qt reports is negative.
  TRect FrameExtents() const override;

  QWidget& Widget() override { return *widget_; }

 private:
  void SetFlag(Qt::WindowType flag, bool on);
  void KeepAboveMainForm();

  TForm& form_;
  std::unique_ptr<QtFormWidget> widget_;
  // Set at the first show and never cleared: the first-frame background is set up once, and
  // SetBounds follows monitor coverage only from then on.
  bool everShown_ = false;
};

}  // namespace forms::qt
