// XTest input and XFixes cursor reads.
#include "support/Input.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <stdexcept>

namespace forms::e2e {
namespace {

struct CursorImageDeleter {
  void operator()(XFixesCursorImage* image) const { XFree(image); }
};

void RequireXTest(const XConnection& x) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(x.get(), &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server has no XTest extension");
  }
}

KeyCode KeyCodeFor(const XConnection& x, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(x.get(), keysym);
  if (code == 0) throw std::runtime_error("no key code for keysym " + std::to_string(keysym));
  return code;
}

}  // namespace

void MovePointer(const XConnection& x, Point to) {
  RequireXTest(x);
  XTestFakeMotionEvent(x.get(), DefaultScreen(x.get()), to.x, to.y, CurrentTime);
  x.Sync();
}

void PressKey(const XConnection& x, KeySym keysym) {
  RequireXTest(x);
  const KeyCode code = KeyCodeFor(x, keysym);
  XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
  XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
  x.Sync();
}

void PressKeyHolding(const XConnection& x, KeySym held, KeySym keysym) {
  RequireXTest(x);
  const KeyCode modifier = KeyCodeFor(x, held);
  XTestFakeKeyEvent(x.get(), modifier, True, CurrentTime);
  PressKey(x, keysym);
  XTestFakeKeyEvent(x.get(), modifier, False, CurrentTime);
  x.Sync();
}

void ClickButton(const XConnection& x, unsigned int button) {
  RequireXTest(x);
  XTestFakeButtonEvent(x.get(), button, True, CurrentTime);
  XTestFakeButtonEvent(x.get(), button, False, CurrentTime);
  x.Sync();
}

void ClickButtonHolding(const XConnection& x, KeySym held, unsigned int button) {
  RequireXTest(x);
  const KeyCode modifier = KeyCodeFor(x, held);
  XTestFakeKeyEvent(x.get(), modifier, True, CurrentTime);
  ClickButton(x, button);
  XTestFakeKeyEvent(x.get(), modifier, False, CurrentTime);
  x.Sync();
}

CursorImage CurrentCursor(const XConnection& x) {
  std::unique_ptr<XFixesCursorImage, CursorImageDeleter> image(XFixesGetCursorImage(x.get()));
  if (!image) throw std::runtime_error("XFixesGetCursorImage failed");
  CursorImage result{image->width, image->height, 0};
  const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
  for (std::size_t i = 0; i < count; ++i) {
    // ARGB in the low 32 bits of each long; alpha 0 means nothing is drawn.
    if (((image->pixels[i] >> 24) & 0xff) != 0) ++result.visible_pixels;
  }
  return result;
}

::testing::AssertionResult WaitForCursorVisibility(const XConnection& x, Point at, bool visible,
                                                   Millis timeout) {
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(x.get(), &event_base, &error_base)) {
    return ::testing::AssertionFailure() << "the X server has no XFixes extension";
  }
  MovePointer(x, at);
  CursorImage seen;
  int polls = 0;
  const bool matched = PollUntil(timeout, [&] {
    seen = CurrentCursor(x);
    if ((seen.visible_pixels > 0) == visible) return true;
    // A program sets its pointer image when it handles a move over its window; a move that
    // came while the window was still being put in place can go unanswered (under Wine the
    // window then keeps a blank image). A user moves on: so does the test, by a pixel.
    if (++polls % 25 == 0) MovePointer(x, {at.x + (polls / 25) % 2, at.y});
    return false;
  });
  if (matched) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pointer at (" << at.x << "," << at.y << ") expected "
         << (visible ? "visible" : "invisible") << ", cursor image " << seen.width << "x"
         << seen.height << " has " << seen.visible_pixels << " visible pixels";
}

}  // namespace forms::e2e
