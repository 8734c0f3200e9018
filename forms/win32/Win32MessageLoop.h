// What the message loop shares with the window procedure and the window peers.
#pragma once

#include <exception>

#include "forms/win32/Win32Backend.h"

namespace forms::win32 {

// An exception raised inside a window procedure, raised again by the message loop once the
// system's frames are gone; the first one wins.
void KeepPendingException(std::exception_ptr error);
void RaisePendingException();

// A key message for one of the program's windows, offered to its form before the focused
// control sees it: key preview, then Enter, Esc and access keys. True when it was used.
bool PreviewFormKey(const MSG& message);
// Whether the message belongs to a dialog form whose Tab and arrow keys the system's dialog
// navigation should move between controls.
HWND DialogNavigationWindow(const MSG& message);

}  // namespace forms::win32
