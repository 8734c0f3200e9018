// The first screen-sized map, from the root window's SubstructureNotify events.
#include "support/FirstScreenCover.h"

#include <poll.h>

#include <chrono>

#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

// Finds windows that cover the whole screen, either at the moment they are mapped or by listing
// those already there. A FirstScreenCover has to exist before the launch, because the server
// reports only maps that follow its XSelectInput. Wait then reads the pixels as soon as it takes a
// large enough window's MapNotify off the queue.
bool IsScreenSized(const XConnection& x, Window window, bool* override_redirect = nullptr) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.get(), window, &attributes) == 0) return false;
  if (override_redirect) *override_redirect = attributes.override_redirect;
  return attributes.width >= x.ScreenWidth() && attributes.height >= x.ScreenHeight();
}

}  // namespace

FirstScreenCover::FirstScreenCover() {
  XSelectInput(x_.get(), x_.Root(), SubstructureNotifyMask);
  x_.Sync();
}

std::optional<std::vector<Rgb>> FirstScreenCover::Wait(const std::vector<Point>& points,
                                                       Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (XPending(x_.get()) > 0) {
      XEvent event;
      XNextEvent(x_.get(), &event);
      if (event.type != MapNotify || !IsScreenSized(x_, event.xmap.window)) continue;
      std::vector<Rgb> seen;
      for (const Point& point : points) seen.push_back(PixelAt(x_, point));
      return seen;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // The time left is worked out anew after each wake-up, so smaller windows do not extend the
    // timeout.
    if (left <= 0) return std::nullopt;
    pollfd connection{ConnectionNumber(x_.get()), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left));
  }
}

std::vector<Window> ScreenSizedOverrideRedirectWindows(const XConnection& x) {
  std::vector<Window> found;
  for (Window window : Children(x, x.Root())) {
    bool override_redirect = false;
    // IsScreenSized fills override_redirect, so it must run before the flag is tested.
    if (IsWindowViewable(x, window) && IsScreenSized(x, window, &override_redirect) &&
        override_redirect) {
      found.push_back(window);
    }
  }
  return found;
}

}  // namespace forms::e2e
