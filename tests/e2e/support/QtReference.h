// Colours the program takes from Qt, learnt from Qt itself on the same display.
#pragma once

#include "support/Rgb.h"

namespace forms::e2e {

// QApplication::palette()'s button colour under the default style: the button face the
// program paints. Needs $DISPLAY; computed once per test process.
Rgb QtButtonFace();

}  // namespace forms::e2e
