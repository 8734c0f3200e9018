// System metrics: the screens' sizes and positions, in the units of window bounds.
#include "forms/components/Screen.h"

#include "forms/components/Backend.h"

namespace forms {

int GetSystemMetrics(SystemMetric metric) { return backend::SystemMetric(metric); }

TRect PrimaryMonitorRect() { return backend::PrimaryMonitor(); }

}  // namespace forms
