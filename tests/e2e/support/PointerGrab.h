// Knowing when a click has reached its window: the window manager holds each press under a
// grab until it has handled it, while key strokes pass straight on to the focused window.
#pragma once

#include <gtest/gtest.h>

#include "support/Poll.h"
#include "support/XConnection.h"

namespace forms::e2e {

// Polls until the test itself could grab the pointer, i.e. no window manager grab, implicit
// button grab or client grab holds it: every click sent before has been delivered. Keys sent
// after this come after those clicks. Fails while a popup of some client keeps its grab.
::testing::AssertionResult WaitUntilPointerFree(const XConnection& x,
                                                Millis timeout = kWindowTimeout);

}  // namespace forms::e2e
