// A short-lived QApplication that reports the default palette.
#include "support/QtReference.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace forms::e2e {
namespace {

// Creates a short-lived QApplication to read the palette's button colour, which the public
// function then keeps for the rest of the process.
Rgb AskQt() {
  int argc = 1;
  char name[] = "orvanta-e2e";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const QColor colour = QApplication::palette().color(QPalette::Button);
  return Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
             static_cast<std::uint8_t>(colour.blue())};
}

}  // namespace

Rgb QtButtonFace() {
  // A static local, so a second call does not create another QApplication.
  static const Rgb colour = AskQt();
  return colour;
}

}  // namespace forms::e2e
