// Real input through the XTest extension: pointer motion and key strokes, plus the
// pointer image the server currently draws.
#pragma once

#include <gtest/gtest.h>

#include "support/Poll.h"
#include "support/ScreenPixels.h"
#include "support/XConnection.h"

namespace forms::e2e {

void MovePointer(const XConnection& x, Point to);
// Presses and releases the key for `keysym` (e.g. XK_Return) into the focused window.
void PressKey(const XConnection& x, KeySym keysym);
// Presses `held` (e.g. XK_Shift_L), then presses and releases `keysym`, then releases `held`.
void PressKeyHolding(const XConnection& x, KeySym held, KeySym keysym);
// Presses and releases pointer `button` (1 left, 3 right) where the pointer is.
void ClickButton(const XConnection& x, unsigned int button);
// The same click with `held` kept down around it.
void ClickButtonHolding(const XConnection& x, KeySym held, unsigned int button);

struct CursorImage {
  int width = 0;
  int height = 0;
  int visible_pixels = 0;  // pixels with any opacity
};
CursorImage CurrentCursor(const XConnection& x);

// Moves the pointer to `at`, then polls until the pointer image there is (in)visible, nudging
// it by a pixel now and then as a hand on the mouse would.
::testing::AssertionResult WaitForCursorVisibility(const XConnection& x, Point at, bool visible,
                                                   Millis timeout = kWindowTimeout);

}  // namespace forms::e2e
