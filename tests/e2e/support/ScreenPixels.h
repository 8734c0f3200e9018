// What the user sees: pixels read back from the root window, with polled expectations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Poll.h"
#include "support/Rgb.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

struct Point {
  int x = 0;
  int y = 0;
};

struct ExpectedPixel {
  Point at;
  Rgb colour;
  std::string where;  // e.g. "top-left corner", used in failure messages
};

// The colour on screen at a root position (what a screenshot would show there).
Rgb PixelAt(const XConnection& x, Point at);

// Polls until every pixel matches within `tolerance`; on timeout the failure lists each
// point with the colour expected and the colour seen last.
::testing::AssertionResult WaitForPixels(const XConnection& x,
                                         const std::vector<ExpectedPixel>& expected,
                                         int tolerance = 0, Millis timeout = kWindowTimeout);

// Polls until every pixel of `area` (root coordinates) shows `colour`. On timeout the failure
// gives how much of the area showed something else and where (the bounding box).
::testing::AssertionResult WaitForAreaShowing(const XConnection& x, const Rect& area, Rgb colour,
                                              Millis timeout = kWindowTimeout);

// Points a little inside the corners and around the centre of the screen area
// (width x height at the origin), all expected in one colour.
std::vector<ExpectedPixel> UniformPixels(int width, int height, Rgb colour);

}  // namespace forms::e2e
