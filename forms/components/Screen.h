// System metrics: the screens' sizes and positions, in the units of window bounds.
#pragma once

#include "forms/Types.h"

namespace forms {

// The Windows indexes of the metrics, so the numbers mean the same on every platform.
enum SystemMetric {
  SM_CXSCREEN = 0,          // width of the primary screen
  SM_CYSCREEN = 1,          // height of the primary screen
  SM_XVIRTUALSCREEN = 76,   // left edge of the virtual desktop (all monitors)
  SM_YVIRTUALSCREEN = 77,   // top edge of the virtual desktop
  SM_CXVIRTUALSCREEN = 78,  // width of the virtual desktop
  SM_CYVIRTUALSCREEN = 79,  // height of the virtual desktop
};

int GetSystemMetrics(SystemMetric metric);

// The primary monitor's rectangle, which windows centred on the screen are centred in. On
// Windows it starts at (0,0); on X11 it need not (a monitor may lie to its left or above).
TRect PrimaryMonitorRect();

}  // namespace forms
