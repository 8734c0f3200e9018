// A window's first frame as its X background. Qt creates its windows with no background, so
// between the map and the toolkit's first paint the screen keeps showing whatever was there
// (a desktop, a flash of another colour). Before the first map the window's background is
// set to what its first paint will show: a plain colour, or the rendered window as a pixmap,
// so the server shows the finished window the moment it maps it. After the first paint the
// background is taken away again, so later exposures never show stale content.
#pragma once

#include <QtGui/qwindowdefs.h>

class QWidget;

namespace forms::qt {

// Call right before the window is first shown; the background goes again at the window's
// first exposure. Does nothing off X11.
void ShowFirstFrameOnMap(QWidget& window);

// Takes the window's background away: the server leaves exposed parts to the toolkit.
void ForgetFirstFrame(WId window);

}  // namespace forms::qt
