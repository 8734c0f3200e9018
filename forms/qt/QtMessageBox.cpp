// Modal message boxes on Qt.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <vector>

#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtHeadStart.h"

namespace forms {
namespace qt {
namespace {

// The toolkit's box narrows itself to a share of the screen and wraps its text to that width,
// breaking a Japanese line anywhere; the system's boxes show each line of their text whole.
// This box widens itself to its longest line, as long as it still fits on the screen.
class WholeLinesMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // The toolkit sizes the box when it is shown and whenever its layout asks again.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    KeepLinesWhole();
  }
  bool event(QEvent* event) override {
    const bool result = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) KeepLinesWhole();
    return result;
  }

 private:
  void KeepLinesWhole() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !label->wordWrap() || !layout() || !screen()) return;
    const QRect before = geometry();
    label->setWordWrap(false);
    layout()->activate();
    const QSize whole = layout()->totalMinimumSize();
    const int frame = frameGeometry().width() - geometry().width();
    if (whole.width() <= screen()->availableGeometry().width() - frame) {
      setFixedSize(qMax(before.width(), whole.width()), whole.height());
    } else {
      // No width shows the lines whole: the toolkit's wrap stays, and the box takes the
      // height its wrapped lines need at its width, as the toolkit sized it.
      label->setWordWrap(true);
      layout()->activate();
      setFixedSize(before.width(), layout()->hasHeightForWidth()
                                       ? layout()->totalHeightForWidth(before.width())
                                       : layout()->totalMinimumSize().height());
    }
    // Centred where the narrower box was, and whole on the screen.
    QRect after(QPoint(), size());
    after.moveCenter(before.center());
    move(pos() + after.topLeft() - before.topLeft());
    KeepOnScreen();
    // The label's change asked for a layout again; the box has just been sized for it.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
  }

  // A box centred on a narrower one may reach past the screen's edge, its lines' starts and
  // its icon cut off: it is moved back inside, its frame included.
  void KeepOnScreen() {
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Where a side reaches past the screen, the box moves back; a box longer than the screen
    // keeps its start (the icon and the lines' starts) on it.
    const auto shift = [](int start, int length, int areaStart, int areaLength) {
      return qMax(areaStart, qMin(start, areaStart + areaLength - length)) - start;
    };
    move(pos() + QPoint(shift(frame.x(), frame.width(), area.x(), area.width()),
                        shift(frame.y(), frame.height(), area.y(), area.height())));
  }
};

// The boxes whose exec() has not returned, the innermost last.
std::vector<QMessageBox*> boxesUp;

}  // namespace
}  // namespace qt

void backend::ShowMessageBox(MessageBoxIcon icon, const std::string& title,
                             const std::string& text) {
  // Texts break their lines the Windows way (CR LF); a Qt label wants LF alone.
  QString lines = qt::ToQString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  qt::WholeLinesMessageBox box(
      icon == MessageBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
      qt::ToQString(title), lines, QMessageBox::Ok);
  // The program's windows stay above all others; its message boxes must stand above them.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.button(QMessageBox::Ok)->setIcon(QIcon());  // a plain "OK", as the system's boxes have
  // A box belongs to the window it answers, the active one. Without an owner it would be a
  // window of its own: a compositor that shows over a full-screen window only that window's
  // own dialogs (sway) would keep it hidden under the cover.
  if (const QWidget* owner = QApplication::activeWindow()) {
    box.winId();
    box.windowHandle()->setTransientParent(owner->windowHandle());
  }
  qt::EndStartingCover();  // it would stand above the box
  qt::boxesUp.push_back(&box);
  struct Down {
    ~Down() { qt::boxesUp.pop_back(); }
  } down;
  box.exec();
}

void backend::EndMessageBoxes() {
  for (QMessageBox* box : qt::boxesUp) box->done(QMessageBox::Ok);
}

}  // namespace forms
