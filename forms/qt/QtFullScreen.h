// A borderless window that covers exactly one monitor asks the window manager for the
// full-screen state on that monitor. Desktops keep their panels and taskbars above windows
// that only ask to stay on top (those share a layer with the docks), some move such a window
// clear of their panels, and tiling managers tile it; the full-screen state is what every
// one of them honours for a window that must cover a monitor.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace forms::qt {

// The monitor a full-screen window covers: its index in the server's order, and the root
// window of its screen, where the requests about it go.
struct CoveredMonitor {
  int index = 0;
  std::uint32_t root = 0;
};

// Sets or clears the full-screen state of a borderless top-level window after its bounds: on
// when its client area is exactly one monitor's rectangle. Called before the first show, the
// window is mapped full screen at once, with no change of size after its first frame.
// Returns the covered monitor, if any.
std::optional<CoveredMonitor> FollowMonitorCoverage(QWidget& window);

// Right after the window was shown full screen: names the monitor it covers, so that a
// window manager spreading full-screen windows over several monitors keeps it on that one,
// and makes sure a window that stays on top still does once another window has the focus.
void SettleFullScreen(QWidget& window, const CoveredMonitor& monitor);

}  // namespace forms::qt
