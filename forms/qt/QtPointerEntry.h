// Pointer entries as the user makes them. When one of the program's pop-ups (a context menu,
// a list's drop-down) closes and gives the pointer back, the toolkit reports an entry into
// the window beneath it, though the pointer never left that window; this tells such an entry
// from a real one.
#pragma once

#include <QObject>

class QWidget;

namespace forms::qt {

class PointerEntry : public QObject {
 public:
  // Follows the pointer's entries into and leaves from `widget`, which owns this object.
  explicit PointerEntry(QWidget& widget);

  // Called from the widget's enter event: true when the pointer came from outside the
  // widget, false when it was inside already (a pop-up above it has closed).
  bool IsNew();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PointerOverWidget() const;

  QWidget& widget_;
  bool inside_ = false;
};

}  // namespace forms::qt
