// An ordinary application window opened by the test itself, e.g. to check stacking.
#pragma once

#include <gtest/gtest.h>

#include "support/Rgb.h"
#include "support/ScreenPixels.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

class PlainWindow {
 public:
  // Creates and maps a normal, decorated window of `colour` at `where` (position requested
  // by the program, as an application restoring its layout would).
  PlainWindow(const XConnection& x, Rect where, Rgb colour, const char* title);
  ~PlainWindow();
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

  Window id() const { return window_; }
  // Asks for the window to be mapped (again); a no-op once it is.
  void Map() const;
  // Polls until the window manager lists the window as a managed client and it is viewable.
  ::testing::AssertionResult WaitUntilManaged(Millis timeout = kWindowTimeout) const;

 private:
  const XConnection& x_;
  Window window_ = 0;
};

}  // namespace forms::e2e
