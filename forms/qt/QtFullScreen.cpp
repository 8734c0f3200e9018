// The full-screen state of a window that covers exactly one monitor.
#include "forms/qt/QtFullScreen.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "forms/qt/QtBackend.h"
#include "forms/qt/QtMonitors.h"

namespace forms::qt {
namespace {

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  const XcbReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  return tree ? tree->root : XCB_NONE;
}

// The window's client area in device pixels, where the server's monitors are told.
MonitorRect DevicePixels(const QWidget& window) {
  const QRect bounds = window.geometry();
  const double ratio = window.devicePixelRatioF();
  const auto scaled = [ratio](int value) { return static_cast<int>(std::lround(value * ratio)); };
  return {scaled(bounds.x()), scaled(bounds.y()), scaled(bounds.width()), scaled(bounds.height())};
}

// The monitor whose rectangle the window's client area is; none when it is no single
// monitor's or the display is not X11.
std::optional<CoveredMonitor> MonitorCovered(QWidget& window) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection || !window.isWindow()) return std::nullopt;
  const xcb_window_t root = RootOf(connection, static_cast<xcb_window_t>(window.winId()));
  if (root == XCB_NONE) return std::nullopt;
  const MonitorRect bounds = DevicePixels(window);
  if (const auto monitors = Monitors(connection, root)) {
    for (std::size_t i = 0; i < monitors->size(); ++i) {
      if ((*monitors)[i] == bounds) return CoveredMonitor{static_cast<int>(i), root};
    }
    return std::nullopt;
  }
  // A server that cannot tell its monitors: a screen the toolkit sees as one monitor is one.
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() == 1 && screens.front()->geometry() == window.geometry()) {
    return CoveredMonitor{0, root};
  }
  return std::nullopt;
}

// The atoms of `names`, asked for together: one round trip.
template <std::size_t N>
std::array<xcb_atom_t, N> Atoms(xcb_connection_t* connection, const char* const (&names)[N]) {
  std::array<xcb_intern_atom_cookie_t, N> cookies{};
  for (std::size_t i = 0; i < N; ++i) {
    cookies[i] =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  }
  std::array<xcb_atom_t, N> atoms{};
  for (std::size_t i = 0; i < N; ++i) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : XCB_NONE;
  }
  return atoms;
}

constexpr std::uint32_t kSourceApplication = 1;
enum : std::uint32_t { kStateRemove = 0, kStateAdd = 1 };

// A request about `window` to the window manager, as the window-manager hints define them.
void SendToWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                         xcb_atom_t type, std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = type;
  std::copy(data.begin(), data.end(), request.data.data32);
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
}

// Keeps a stay-on-top full-screen window above the windows opened after it where the window
// manager would take "above" away:
// - Some (xfwm4) hold "full screen" and "above" as two layers of which a window is in one, and
//   take a window that asks for both when it is mapped into the full-screen layer only: once
//   another window has the focus, they return it to the ordinary layer, below every window
//   opened later. Such a manager lists only the full-screen state from the map on. Asking for
//   "above" first and then for full screen again, once, as a user toggling them would, makes
//   "above" the layer it returns the window to.
// - Others (Fluxbox) list both, and move a full-screen window down to the layer of whichever
//   window takes the focus, listing full screen alone from then on. Asking for "above" again
//   brings it back over that window.
const QString kKeeperName = QStringLiteral("AboveLayerKeeper");

class AboveLayerKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  AboveLayerKeeper(QWidget& window, xcb_connection_t* connection, xcb_window_t root,
                   xcb_window_t xid, xcb_atom_t state, xcb_atom_t above, xcb_atom_t fullScreen)
      : QObject(&window),
        connection_(connection),
        root_(root),
        window_(xid),
        state_(state),
        above_(above),
        fullScreen_(fullScreen) {
    setObjectName(kKeeperName);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~AboveLayerKeeper() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY:
        // The manager has taken the window and said what it made of its states.
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != window_) break;
        mapped_ = true;
        Check();
        break;
      case XCB_PROPERTY_NOTIFY: {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (mapped_ && change->window == window_ && change->atom == state_) Check();
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  void Check() {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window_, state_, XCB_ATOM_ATOM, 0, 32),
        nullptr));
    if (!reply) return;
    const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const bool above = std::find(states, states + count, above_) != states + count;
    const bool fullScreen = std::find(states, states + count, fullScreen_) != states + count;
    if (above && fullScreen) listedBoth_ = true;
    if (!fullScreen || above) return;
    if (listedBoth_) {
      AskForAboveAgain();
    } else if (!toggled_) {
      // Once: a manager of the first kind lists only one of the two states from now on.
      toggled_ = true;
      SendToWindowManager(connection_, root_, window_, state_,
                          {kStateRemove, fullScreen_, above_, kSourceApplication});
      Send(kStateAdd, above_);
      Send(kStateAdd, fullScreen_);
      xcb_flush(connection_);
    }
  }

  // At most every kAskInterval, so that a manager that took "above" away again at once would
  // not be asked without end; a request held back is sent when the interval is over.
  void AskForAboveAgain() {
    if (lastAsked_.isValid() && !lastAsked_.hasExpired(kAskInterval.count())) {
      if (!askPending_) {
        askPending_ = true;
        QTimer::singleShot(kAskInterval, this, [this] {
          askPending_ = false;
          Check();
        });
      }
      return;
    }
    lastAsked_.start();
    Send(kStateAdd, above_);
    xcb_flush(connection_);
  }

  void Send(std::uint32_t action, xcb_atom_t atom) {
    SendToWindowManager(connection_, root_, window_, state_,
                        {action, atom, XCB_NONE, kSourceApplication});
  }

  static constexpr std::chrono::milliseconds kAskInterval{100};

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_window_t window_;
  xcb_atom_t state_;
  xcb_atom_t above_;
  xcb_atom_t fullScreen_;
  bool mapped_ = false;
  bool listedBoth_ = false;  // the manager has listed "above" with "full screen" since the map
  bool toggled_ = false;     // the toggle for managers of the first kind has been asked for
  QElapsedTimer lastAsked_;
  bool askPending_ = false;
};

}  // namespace

std::optional<CoveredMonitor> FollowMonitorCoverage(QWidget& window) {
  if (!window.windowFlags().testFlag(Qt::FramelessWindowHint)) return std::nullopt;
  const std::optional<CoveredMonitor> monitor = MonitorCovered(window);
  const bool covers = monitor.has_value();
  if (window.windowState().testFlag(Qt::WindowFullScreen) != covers) {
    window.setWindowState(window.windowState().setFlag(Qt::WindowFullScreen, covers));
  }
  return monitor;
}

void SettleFullScreen(QWidget& window, const CoveredMonitor& monitor) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection) return;
  const auto xid = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = monitor.root;
  // The window manager takes these requests after the window's map request, which went out
  // before them on the same connection: the window is managed by then.
  const auto index = static_cast<std::uint32_t>(monitor.index);
  // top, bottom, left and right edge: all the one monitor; then the source, an application
  const auto [monitors, state, above, fullScreen] =
      Atoms(connection, {"_NET_WM_FULLSCREEN_MONITORS", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_FULLSCREEN"});
  SendToWindowManager(connection, root, xid, monitors,
                      {index, index, index, index, kSourceApplication});
  // One keeper a window, for the window's life, across hides and shows.
  if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
      !window.findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly)) {
    new AboveLayerKeeper(window, connection, root, xid, state, above, fullScreen);
  }
  xcb_flush(connection);
}

}  // namespace forms::qt
