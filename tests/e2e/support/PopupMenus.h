// The program's popup menus: override-redirect top-level windows that bypass the window manager.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/Poll.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

// Viewable override-redirect children of the root that belong to the same program as
// `main_window`: the same _NET_WM_PID, or, for toolkits that leave that out on popups, the
// same WM_CLIENT_LEADER. Top of the stacking order last.
std::vector<Window> ViewablePopupsOf(const XConnection& x, Window main_window);

// Polls until exactly one such popup is viewable and stores its outline in root coordinates.
::testing::AssertionResult WaitForPopup(const XConnection& x, Window main_window, Rect* found,
                                        Millis timeout = kWindowTimeout);
::testing::AssertionResult WaitUntilNoPopup(const XConnection& x, Window main_window,
                                            Millis timeout = kWindowTimeout);

}  // namespace forms::e2e
