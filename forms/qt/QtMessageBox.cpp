// Modal message boxes on Qt.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <vector>

#include "forms/components/Backend.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtHeadStart.h"

namespace forms {
namespace {

// The boxes whose exec() has not returned, the innermost last.
std::vector<QMessageBox*> boxesUp;

}  // namespace

void backend::ShowMessageBox(MessageBoxIcon icon, const std::string& title,
                             const std::string& text) {
  // Texts break their lines the Windows way (CR LF); a Qt label wants LF alone.
  QString lines = qt::ToQString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon == MessageBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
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
  boxesUp.push_back(&box);
  struct Down {
    ~Down() { boxesUp.pop_back(); }
  } down;
  box.exec();
}

void backend::EndMessageBoxes() {
  for (QMessageBox* box : boxesUp) box->done(QMessageBox::Ok);
}

}  // namespace forms
