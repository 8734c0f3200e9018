// Waiting until a program has handled the input sent so far, by _NET_WM_PING round trips.
#pragma once

#include <gtest/gtest.h>

#include "support/Poll.h"
#include "support/XConnection.h"

namespace forms::e2e {

// Pings `window` (a top-level window of a program that lists _NET_WM_PING in WM_PROTOCOLS)
// `rounds` times, each after the previous answer. A program answers in order with the events
// before the ping, but a toolkit may read events in one pass of its loop and hand them to its
// widgets in a later one; three rounds outlast that, so the input sent before has been
// delivered. Needed where a toolkit folds events that arrive close together, e.g. a quick
// leave-and-enter.
::testing::AssertionResult WaitForClientToCatchUp(const XConnection& x, Window window,
                                                  int rounds = 3, Millis timeout = kWindowTimeout);

}  // namespace forms::e2e
