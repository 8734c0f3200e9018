// Requests a user makes through the window manager: activate a window, close it.
#pragma once

#include <gtest/gtest.h>

#include "support/Poll.h"
#include "support/XConnection.h"

namespace forms::e2e {

// _NET_CLOSE_WINDOW to the root: the window manager turns it into WM_DELETE_WINDOW, as when
// the user closes the window from a task bar or with the manager's key binding.
void RequestCloseViaWindowManager(const XConnection& x, Window window);
// WM_DELETE_WINDOW sent straight to the client, the message the manager would forward.
void SendDeleteWindow(const XConnection& x, Window window);

// Asks the window manager to activate (focus and raise) `window` and polls until
// _NET_ACTIVE_WINDOW names it and the keyboard focus is in it. The two differ for a moment:
// the manager names the window at once, but a client that takes the focus itself
// (WM_TAKE_FOCUS) moves it later, and keys pressed before then go elsewhere.
// Polls until the keyboard focus is in `window` (or one of its children).
::testing::AssertionResult WaitForFocusIn(const XConnection& x, Window window,
                                          Millis timeout = kWindowTimeout);
::testing::AssertionResult ActivateWindow(const XConnection& x, Window window,
                                          Millis timeout = kWindowTimeout);

}  // namespace forms::e2e
