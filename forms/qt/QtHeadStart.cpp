// The Qt backend's head start, and the X display before Qt is up: whether it can be reached at
// all, the primary screen's size for a picture's head start, and the starting cover, a plain
// window of the main form's colour that the server shows over the screen while Qt starts (about
// 20 ms of a start of 50). The program's first window replaces it.
//
// Both are there only where the program shows on X11 (QtDisplayChoice): a starting cover on
// an X server Qt then does not use would stay over the screen with nothing to remove it.
// Before Qt is up both go through a connection of their own (a starting cover of a system
// colour, known only later, goes through Qt's). It stays open until Qt's exists, and while
// the starting cover it made is up: an X server whose last client leaves resets itself, and
// a connection made during the reset fails, so on a server with no other client (no window
// manager) closing it first would make Qt's start fail.
#include "forms/qt/QtHeadStart.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "forms/Exceptions.h"
#include "forms/components/HeadStart.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDisplayChoice.h"
#include "forms/qt/QtMonitors.h"

namespace forms {
namespace {

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using qt::XcbReply;

std::unique_ptr<xcb_connection_t, XcbDisconnect> earlyConnection;
int earlyScreen = 0;
xcb_window_t startingCover = XCB_NONE;
xcb_connection_t* startingCoverConnection = nullptr;  // the early one, or Qt's once it is up

// How long the starting cover may wait for the main form's window to become viewable; past
// it the cover goes anyway, so that it can never hide the program's windows for good.
constexpr auto kStartingCoverLimit = std::chrono::seconds(2);
// How long it may stay once Qt is up, whatever the program does meanwhile: a start that
// shows no window in that time (or one whose window never becomes viewable) still loses it.
constexpr auto kStartingCoverLastChance = std::chrono::seconds(5);

bool ShowsOnX11() { return qt::ChosenDisplay().kind == qt::DisplayKind::kX11; }

xcb_connection_t* EarlyConnection() {
  if (!earlyConnection) {
    int screenNumber = 0;
    earlyConnection.reset(xcb_connect(nullptr, &screenNumber));
    earlyScreen = screenNumber;
  }
  return xcb_connection_has_error(earlyConnection.get()) ? nullptr : earlyConnection.get();
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < number && screen.rem; ++i) xcb_screen_next(&screen);
  return screen.rem ? screen.data : nullptr;
}

// The screen the display name ($DISPLAY) names, the one Qt's connection shows its windows on.
int NamedScreen() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  if (!xcb_parse_display(nullptr, &host, &display, &screen)) return 0;
  std::free(host);
  return screen;
}

// Whether pixels are 0xRRGGBB on the screen's own visual.
bool HasPlainTrueColor(const xcb_screen_t& screen) {
  if (screen.root_depth != 24 && screen.root_depth != 32) return false;
  for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
       xcb_depth_next(&depth)) {
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen.root_visual) continue;
      return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
             visual.data->red_mask == 0xFF0000 && visual.data->green_mask == 0x00FF00 &&
             visual.data->blue_mask == 0x0000FF;
    }
  }
  return false;
}

// Whether the screen is one monitor that fills the root window. With several, the main form
// covers an area the root window does not tell, so there is no starting cover.
bool IsOneMonitor(xcb_connection_t* connection, const xcb_screen_t& screen) {
  const auto monitors = qt::Monitors(connection, screen.root);
  return monitors && monitors->size() == 1 &&
         monitors->front() ==
             qt::MonitorRect{0, 0, screen.width_in_pixels, screen.height_in_pixels};
}

// Whether a window's input can be taken away (SHAPE 1.1's input region), so that clicks go
// through it to the window below.
bool CanPassInputThrough(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
  if (!shape || !shape->present) return false;
  const XcbReply<xcb_shape_query_version_reply_t> version(
      xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr));
  return version && (version->major_version > 1 || version->minor_version >= 1);
}

bool IsViewable(xcb_connection_t* connection, xcb_window_t window) {
  const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

namespace qt {

void RequireDisplay() {
  if (EarlyConnection()) return;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) throw ENoDisplay("no X display to show the windows on: DISPLAY is not set");
  const std::string quoted = std::string("\"") + name + "\"";
  if (xcb_connection_has_error(earlyConnection.get()) == XCB_CONN_CLOSED_PARSE_ERR) {
    throw ENoDisplay("the X display " + quoted + " is not a display name");
  }
  throw ENoDisplay(UnreachableDisplayLine(name));
}

std::string UnreachableDisplayLine(const char* name) {
  return std::string("cannot connect to the X display \"") + (name ? name : "") + "\"";
}

}  // namespace qt

namespace {

class QtHeadStart : public IHeadStart {
 public:
  Size PrimaryScreenPixels() override;
  void ShowStartingCover(TColor color) override;
};

// Qt is not up yet, so this asks the X server on the early connection. The root window is
// the screen on one monitor; with several it is their union, a size the application's
// later metrics do not match, which costs the head start and nothing else.
Size QtHeadStart::PrimaryScreenPixels() {
  if (!ShowsOnX11()) return {};
  xcb_connection_t* connection = EarlyConnection();
  const xcb_screen_t* screen = connection ? ScreenOf(connection, earlyScreen) : nullptr;
  if (!screen) return {};
  return {screen->width_in_pixels, screen->height_in_pixels};
}

// An override-redirect window: the window manager leaves it alone, so the server shows it at
// once, above every window, in its background colour. It takes no input.
void QtHeadStart::ShowStartingCover(TColor color) {
  if (startingCover != XCB_NONE || !ShowsOnX11()) return;
  xcb_connection_t* connection = qGuiApp ? qt::XcbConnection() : EarlyConnection();
  const xcb_screen_t* screen =
      connection ? ScreenOf(connection, qGuiApp ? NamedScreen() : earlyScreen) : nullptr;
  if (!screen || !HasPlainTrueColor(*screen) || !IsOneMonitor(connection, *screen) ||
      !CanPassInputThrough(connection)) {
    return;
  }
  const std::uint32_t pixel = static_cast<std::uint32_t>(RedOf(color)) << 16 |
                              static_cast<std::uint32_t>(GreenOf(color)) << 8 |
                              static_cast<std::uint32_t>(BlueOf(color));
  const std::uint32_t values[] = {pixel, 1};  // in the order of the mask's bits
  startingCover = xcb_generate_id(connection);
  startingCoverConnection = connection;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, startingCover, screen->root, 0, 0,
                    screen->width_in_pixels, screen->height_in_pixels, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  // It only shows: an empty input region sends every click to the window below it, the
  // cover window once that is there, which the window manager may stack below it.
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                       startingCover, 0, 0, 0, nullptr);
  xcb_map_window(connection, startingCover);
  xcb_flush(connection);
}

}  // namespace

IHeadStart* backend::HeadStart() {
  static QtHeadStart headStart;
  return &headStart;
}

namespace qt {

void QtIsUp() {
  if (startingCover != XCB_NONE) {
    if (!XcbConnection()) {
      // Qt shows elsewhere: nothing of it would ever take the cover's place.
      EndStartingCover();
    } else {
      QTimer::singleShot(kStartingCoverLastChance, qGuiApp, [] { EndStartingCover(); });
    }
  }
  if (startingCover == XCB_NONE) earlyConnection.reset();
}

void EndStartingCover() {
  if (startingCover == XCB_NONE) return;
  xcb_destroy_window(startingCoverConnection, startingCover);
  xcb_flush(startingCoverConnection);
  startingCover = XCB_NONE;
  startingCoverConnection = nullptr;
  // Qt's connection keeps the server up from here on.
  if (qGuiApp) earlyConnection.reset();
}

// The window's first exposure normally ends the starting cover before this does. It cannot
// come while the window lies below the starting cover, where a window manager may stack it,
// so the cover also goes once the window is viewable: it then shows its own first frame, the
// colour the starting cover showed.
void EndStartingCoverOnceViewable(WId window) {
  if (startingCover == XCB_NONE || !window) return;
  auto* timer = new QTimer(qGuiApp);
  const auto started = std::chrono::steady_clock::now();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, window, started] {
    if (startingCover != XCB_NONE &&
        !IsViewable(startingCoverConnection, static_cast<xcb_window_t>(window)) &&
        std::chrono::steady_clock::now() - started < kStartingCoverLimit) {
      return;
    }
    EndStartingCover();
    timer->deleteLater();
  });
  timer->start(10);
}

}  // namespace qt
}  // namespace forms
