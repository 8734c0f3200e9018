/*
 * Times how long a launched program takes to show an expected picture on the X display. Watch
 * selects for new windows on the root, runs the launch and takes the first viewable window at
 * least as large as the screen. It then samples the probe pixels once at mapping and again after
 * each damage report, until every probe matches or the deadline passes. All steps share one
 * display connection and its event queue, so events left from earlier work are discarded before
 * and after a run.
 */
#include "XFrameWatcher.h"

#include <poll.h>

#include <cstdlib>
#include <stdexcept>

#include <X11/Xutil.h>

namespace bench {

std::string Rgb::ToString() const {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

XFrameWatcher::XFrameWatcher() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display");
  int error = 0;
  // Stores the extension's event base, which the server assigns at run time; Watch adds
  // XDamageNotify to it to recognise damage events.
  if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
    throw std::runtime_error("the X server has no Damage extension");
  }
}

XFrameWatcher::~XFrameWatcher() {
  if (display_) XCloseDisplay(display_);
}

int XFrameWatcher::ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int XFrameWatcher::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

Rgb XFrameWatcher::PixelAt(Window window, int x, int y) const {
  XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Negative channels lie outside 0 to 255, so a failed read stays distinct from black.
  if (!image) return {-1, -1, -1};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699 gives 51, 102,
  // 153.
  return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

bool XFrameWatcher::CoversTheScreen(Window window) const {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  return attributes.width >= ScreenWidth() && attributes.height >= ScreenHeight() &&
         attributes.map_state == IsViewable;
}

std::optional<XEvent> XFrameWatcher::NextEvent(Clock::time_point deadline) {
  for (;;) {
    // Queued events are returned even after the deadline; time is checked only once the queue is
    // empty.
    if (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      return event;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Whole milliseconds are counted, so a remainder of 0.9 ms already ends the wait.
    if (left <= 0) return std::nullopt;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left));
  }
}

Observation XFrameWatcher::Watch(const std::function<void()>& launch,
                                 const std::vector<Probe>& probes, int tolerance,
                                 std::chrono::milliseconds timeout) {
  const Window root = DefaultRootWindow(display_);
  XSelectInput(display_, root, SubstructureNotifyMask);
  XSync(display_, True);  // nothing from before the launch counts
  const auto start = Clock::now();
  launch();
  const auto deadline = start + timeout;
  const auto since = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };

  Observation seen;
  Window cover = None;
  Damage damage = None;
  const auto sample = [&] {
    Frame frame;
    // Taken before the pixels are read, so slow reads do not inflate the frame's time.
    frame.ms = since();
    // One mismatch clears this for good; with no probes the first sample counts as the cover.
    frame.isCover = true;
    for (const Probe& probe : probes) {
      frame.seen.push_back(PixelAt(cover, probe.x, probe.y));
      frame.isCover = frame.isCover && Near(frame.seen.back(), probe.expected, tolerance);
    }
    seen.frames.push_back(frame);
    if (frame.isCover) seen.coverMs = frame.ms;
  };

  while (seen.coverMs < 0) {
    const auto event = NextEvent(deadline);
    if (!event) break;
    if (cover == None && event->type == MapNotify && CoversTheScreen(event->xmap.window)) {
      cover = event->xmap.window;
      seen.mapMs = since();
      damage = XDamageCreate(display_, cover, XDamageReportNonEmpty);
      // The server must be tracking damage before the first sample, or drawing between the two
      // would go unreported.
      XSync(display_, False);
      sample();  // what the window shows as it appears, before any drawing is reported
    } else if (cover != None && event->type == damageEvent_ + XDamageNotify) {
      // Emptying the damage region rearms the non-empty report. Doing it before sampling means
      // drawing that lands during the sample raises a new event.
      XDamageSubtract(display_, damage, None, None);
      sample();
    }
  }
  if (damage != None) XDamageDestroy(display_, damage);
  XSelectInput(display_, root, NoEventMask);
  XSync(display_, True);
  return seen;
}

}  // namespace bench
