// An override-redirect window the server paints itself, so it needs no event loop.
#include "support/OverlayWindow.h"

namespace forms::e2e {

// Puts a solid rectangle on the screen that the server repaints from its background pixel. The
// constructor creates and maps it, Raise restacks it and then hands over to WaitUntilOnTop, which
// judges by the screen's pixel at the centre. The connection is kept by reference and used again
// by the destructor, so it must outlive the window.
OverlayWindow::OverlayWindow(const XConnection& x, Rect where, Rgb colour)
    : x_(x), where_(where), colour_(colour) {
  XColor exact{};
  // Multiplying by 257 stretches an 8-bit channel over X's 16 bits: 255 becomes 65535, 128 becomes
  // 32896.
  exact.red = static_cast<unsigned short>(colour.r * 257);
  exact.green = static_cast<unsigned short>(colour.g * 257);
  exact.blue = static_cast<unsigned short>(colour.b * 257);
  // Fills in exact.pixel, which the background below needs.
  XAllocColor(x.get(), DefaultColormap(x.get(), DefaultScreen(x.get())), &exact);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = exact.pixel;
  attributes.override_redirect = True;
  window_ = XCreateWindow(x.get(), x.Root(), where.x, where.y, static_cast<unsigned>(where.width),
                          static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(x.get(), window_);
  x.Sync();
}

OverlayWindow::~OverlayWindow() {
  XDestroyWindow(x_.get(), window_);
  x_.Sync();
}

::testing::AssertionResult OverlayWindow::Raise() const {
  XRaiseWindow(x_.get(), window_);
  x_.Sync();
  return WaitUntilOnTop();
}

::testing::AssertionResult OverlayWindow::WaitUntilOnTop(Millis timeout) const {
  return WaitForPixels(x_, {{Centre(), colour_, "centre of the test's overlay window"}}, 0,
                       timeout);
}

}  // namespace forms::e2e
