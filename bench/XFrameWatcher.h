// Watches the X server for a program's cover: the first top-level window mapped after the
// launch, each frame drawn into it (Damage events), and the pixels each frame shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Rgb {
  int r = 0, g = 0, b = 0;
  std::string ToString() const;
};

bool Near(Rgb a, Rgb b, int tolerance);

// A point of the screen and the colour the cover shows there.
struct Probe {
  int x = 0, y = 0;
  Rgb expected;
};

// One state of the window: when it was seen (from the launch) and what the probes showed.
struct Frame {
  double ms = 0;
  std::vector<Rgb> seen;
  bool isCover = false;
};

struct Observation {
  double mapMs = -1;           // the window was mapped
  double coverMs = -1;         // the first frame that showed the cover; -1: never
  std::vector<Frame> frames;   // every frame up to and including that one
};

class XFrameWatcher {
 public:
  XFrameWatcher();  // throws std::runtime_error without a display or the Damage extension
  ~XFrameWatcher();
  XFrameWatcher(const XFrameWatcher&) = delete;
  XFrameWatcher& operator=(const XFrameWatcher&) = delete;

  int ScreenWidth() const;
  int ScreenHeight() const;

  // Starts watching the root for new windows; `launch` is called right after and its time
  // is the zero of the observation. Waits up to `timeout` for a mapped top-level window
  // covering the screen to show `probes` within `tolerance`.
  Observation Watch(const std::function<void()>& launch, const std::vector<Probe>& probes,
                    int tolerance, std::chrono::milliseconds timeout);

 private:
  Rgb PixelAt(Window window, int x, int y) const;
  bool CoversTheScreen(Window window) const;
  std::optional<XEvent> NextEvent(Clock::time_point deadline);

  Display* display_ = nullptr;
  int damageEvent_ = 0;
};

}  // namespace bench
