// Key strokes per character: the key code that carries the character, plus Shift when the
// character sits on the key's shifted level.
#include "support/TextEntry.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <string>

namespace forms::e2e {
namespace {

struct Stroke {
  KeyCode code = 0;
  bool shifted = false;
};

Stroke StrokeFor(const XConnection& x, char c) {
  // Printable ASCII characters are their own keysyms.
  if (c < 0x20 || c > 0x7e) {
    throw std::runtime_error("TypeText types printable ASCII only, not code " +
                             std::to_string(static_cast<unsigned char>(c)));
  }
  const auto keysym = static_cast<KeySym>(c);
  const KeyCode code = XKeysymToKeycode(x.get(), keysym);
  if (code == 0) throw std::runtime_error(std::string("no key types '") + c + "'");
  return {code, XkbKeycodeToKeysym(x.get(), code, 0, 0) != keysym};
}

}  // namespace

void TypeText(const XConnection& x, std::string_view text) {
  const KeyCode shift = XKeysymToKeycode(x.get(), XK_Shift_L);
  for (char c : text) {
    const Stroke stroke = StrokeFor(x, c);
    if (stroke.shifted) XTestFakeKeyEvent(x.get(), shift, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(x.get(), stroke.code, False, CurrentTime);
    if (stroke.shifted) XTestFakeKeyEvent(x.get(), shift, False, CurrentTime);
  }
  x.Sync();
}

}  // namespace forms::e2e
