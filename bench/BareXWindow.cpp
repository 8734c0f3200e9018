// The floor of the start-up measurement: a bare X window over the whole screen that paints
// black, with nothing but Xlib.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>

namespace {
// The signal handler writes this and the event loop reads it, which volatile std::sig_atomic_t
// permits.
volatile std::sig_atomic_t stop = 0;
}

int main() {
  std::signal(SIGTERM, [](int) { stop = 1; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
      DisplayHeight(display, screen), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  // Exposure events are selected before the window is mapped, so the Expose that mapping brings is
  // not missed.
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  while (!stop) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) {
      // Only the rectangle the event names is filled, so a partial exposure costs no more than its
      // own area.
      XFillRectangle(display, window, gc, event.xexpose.x, event.xexpose.y,
                     static_cast<unsigned>(event.xexpose.width),
                     static_cast<unsigned>(event.xexpose.height));
      // Sends the fill to the server at once instead of leaving it in Xlib's output buffer.
      XFlush(display);
    }
  }
  XCloseDisplay(display);
  return 0;
}
