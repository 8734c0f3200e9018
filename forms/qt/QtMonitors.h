// The monitors the X server shows the screen on, in the server's own order: the order its
// Xinerama screens have, by which the window manager's full-screen hints count monitors.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace forms::qt {

struct MonitorRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

// The monitors of the screen whose root window is `root`, in device pixels; none when the
// server cannot tell them (no RandR 1.5) or does not answer.
std::optional<std::vector<MonitorRect>> Monitors(xcb_connection_t* connection, std::uint32_t root);

}  // namespace forms::qt
