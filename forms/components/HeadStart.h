// The program's head start: what it may begin before the application is up, so that its
// first window shows sooner, and what a backend offers for it. A backend that has nothing to
// offer gives no head start, and the program starts as it would without one.
#pragma once

#include <string>

#include "forms/Types.h"
#include "forms/graphics/Raster.h"

namespace forms {

// What a backend may do for the program's start before it is up itself.
class IHeadStart {
 public:
  virtual ~IHeadStart() = default;

  // The primary screen's size in device pixels, asked of the display directly, so it may be
  // called before Application->Initialize (on the thread that then calls it). Empty when it
  // cannot be told; a picture's head start is then left out.
  virtual Size PrimaryScreenPixels() = 0;

  // Before Application->Initialize (on the thread that then calls it), or right after the
  // backend is up for a system colour: shows a plain window of `color` (an RGB value) over
  // the screen at once, while the backend starts, until the first window of the program is
  // shown. The default does nothing, for a backend whose start is quick; one also does
  // nothing where it cannot tell the screen the main form will cover.
  virtual void ShowStartingCover(TColor /*color*/) {}
};

namespace backend {
// The head start the linked backend offers; null where it offers none.
IHeadStart* HeadStart();
}  // namespace backend

// Before Application->Initialize: starts decoding the picture file the program is about to
// show, on a helper thread, so that its decoding and the backend's start run side by side; a
// file of a format without such a decoder (by its extension, as TPicture picks the graphic)
// is left to its load. The graphic that loads the same file takes the decoding over; one
// nobody took is dropped when the message loop starts. Only a head start: it never raises.
void PrefetchPicture(const std::string& fileName);

// Before Application->Initialize: covers the screen at once with a plain window of `color`,
// the colour the main form is about to show, while the backend starts; the program's first
// window replaces it. A system colour is known only once the backend is up, so it is shown
// right then. Only a head start: it never raises.
void ShowStartingCover(TColor color);

// For the application object: its backend is up (a starting cover of a system colour shows
// now), and its forms are made or it goes (a head start not taken by now never will be).
void HeadStartBackendUp();
void EndHeadStart();

}  // namespace forms
