// A plain Xlib window whose background the server paints, so it needs no event loop.
#include "support/PlainWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace forms::e2e {
namespace {

// Opens an ordinary top-level window that the server fills with one colour and the window manager
// is left to handle. The constructor turns the colour into a pixel value, creates the window, sets
// its hints, title and process id, and maps it last. Mapping is only a request to the window
// manager, so callers follow it with WaitUntilManaged before relying on the window. The connection
// is held by reference and must outlive the object.
unsigned long PixelFor(const XConnection& x, Rgb colour) {
  XColor exact{};
  // X channels have 16 bits: times 257, 0 stays 0 and 255 becomes 65535.
  exact.red = static_cast<unsigned short>(colour.r * 257);
  exact.green = static_cast<unsigned short>(colour.g * 257);
  exact.blue = static_cast<unsigned short>(colour.b * 257);
  XAllocColor(x.get(), DefaultColormap(x.get(), DefaultScreen(x.get())), &exact);
  return exact.pixel;
}

}  // namespace

PlainWindow::PlainWindow(const XConnection& x, Rect where, Rgb colour, const char* title) : x_(x) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = PixelFor(x, colour);
  window_ = XCreateWindow(x.get(), x.Root(), where.x, where.y, static_cast<unsigned>(where.width),
                          static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel, &attributes);
  XSizeHints hints{};
  // These flags mark position and size as the user's choice, which window managers generally
  // respect over their own placement.
  hints.flags = USPosition | USSize;
  hints.x = where.x;
  hints.y = where.y;
  hints.width = where.width;
  hints.height = where.height;
  XSetWMNormalHints(x.get(), window_, &hints);
  XStoreName(x.get(), window_, title);
  // The UTF-8 title for window managers that follow EWMH; the length leaves out the terminating
  // null.
  XChangeProperty(x.get(), window_, x.GetAtom("_NET_WM_NAME"), x.GetAtom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the id is
  // widened first.
  const long pid = getpid();
  XChangeProperty(x.get(), window_, x.GetAtom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Map();
}

void PlainWindow::Map() const {
  XMapWindow(x_.get(), window_);
  x_.Sync();
}

PlainWindow::~PlainWindow() {
  XDestroyWindow(x_.get(), window_);
  x_.Sync();
}

::testing::AssertionResult PlainWindow::WaitUntilManaged(Millis timeout) const {
  const bool managed = PollUntil(timeout, [this] {
    const auto clients = ListProperty(x_, x_.Root(), "_NET_CLIENT_LIST");
    // Being listed is not enough: the window must also be viewable.
    return std::find(clients.begin(), clients.end(), window_) != clients.end() &&
           IsWindowViewable(x_, window_);
  });
  if (managed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window manager did not map the test window\n"
                                       << DescribeWindows(x_);
}

}  // namespace forms::e2e
