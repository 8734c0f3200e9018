// The Qt backend's head start (IHeadStart) and the X connection made before Qt's: what the
// rest of the backend does with them once Qt is up.
#pragma once

#include <string>

#include <QtGui/qwindowdefs.h>

namespace forms::qt {

// Before Qt starts: makes sure the X display ($DISPLAY) can be reached, on the connection
// made before Qt's; throws ENoDisplay naming it when it cannot.
void RequireDisplay();
// The line that says the X display of that name cannot be reached.
std::string UnreachableDisplayLine(const char* name);
// Once Qt is up: closes the early connection unless the starting cover is up, which then
// goes at once where Qt does not show on that X server, and at the latest a few seconds
// into the message loop.
void QtIsUp();
// Takes the starting cover away: the program's first window is on the screen, or is about
// to be and must not be hidden (a message box).
void EndStartingCover();
// Takes the starting cover away once `window`, just shown, is viewable.
void EndStartingCoverOnceViewable(WId window);

}  // namespace forms::qt
