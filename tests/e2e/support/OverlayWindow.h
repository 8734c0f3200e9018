// A small window of the test's own above every managed window, bypassing the window manager:
// somewhere the pointer can stand outside a full-screen window and then enter it from.
#pragma once

#include <gtest/gtest.h>

#include "support/Rgb.h"
#include "support/ScreenPixels.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

class OverlayWindow {
 public:
  // Creates an override-redirect window of `colour` at `where` and maps it on top.
  OverlayWindow(const XConnection& x, Rect where, Rgb colour);
  ~OverlayWindow();
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  Window id() const { return window_; }
  Point Centre() const { return {where_.x + where_.width / 2, where_.y + where_.height / 2}; }
  // Raises it above everything again (a window manager may raise its own over it) and waits
  // until it shows.
  ::testing::AssertionResult Raise() const;
  // Polls until its colour shows at its centre, i.e. nothing is stacked above it there.
  ::testing::AssertionResult WaitUntilOnTop(Millis timeout = kWindowTimeout) const;

 private:
  const XConnection& x_;
  Rect where_;
  Rgb colour_;
  Window window_ = 0;
};

}  // namespace forms::e2e
