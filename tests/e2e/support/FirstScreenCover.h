// What the screen shows the moment a window first covers it: watched from before a launch.
#pragma once

#include <optional>
#include <vector>

#include "support/Poll.h"
#include "support/ScreenPixels.h"
#include "support/XConnection.h"

namespace forms::e2e {

class FirstScreenCover {
 public:
  // Starts watching the root window's children on a connection of its own.
  FirstScreenCover();

  // Waits for the first window mapped as large as the screen (a managed window's frame or an
  // override-redirect window) and reads `points` off the screen right then: the first frame
  // of a window over the whole screen. Nothing when no such window came in time.
  std::optional<std::vector<Rgb>> Wait(const std::vector<Point>& points,
                                       Millis timeout = kWindowTimeout);

 private:
  XConnection x_;
};

// The viewable override-redirect children of the root as large as the screen.
std::vector<Window> ScreenSizedOverrideRedirectWindows(const XConnection& x);

}  // namespace forms::e2e
