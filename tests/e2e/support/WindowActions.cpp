// Client messages to the window manager and to clients.
#include "support/WindowActions.h"

#include <X11/Xutil.h>

#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

// Builds X client messages that ask for a window to be closed or focused. Requests to the window
// manager go to the root window, while the delete message goes straight to the window itself. The
// two close functions return once the message is sent, without waiting for the window to go.
// ActivateWindow waits in two stages, first for the active-window property and then for the
// keyboard focus.
XEvent MakeClientMessage(const XConnection& x, Window window, const char* type) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.GetAtom(type);
  event.xclient.format = 32;
  return event;
}

// Window managers select substructure events on the root, so this mask pair is what makes the
// message reach them.
void SendToRoot(const XConnection& x, XEvent& event) {
  XSendEvent(x.get(), x.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  x.Sync();
}

std::optional<Window> ActiveWindow(const XConnection& x) {
  const auto values = ListProperty(x, x.Root(), "_NET_ACTIVE_WINDOW");
  if (values.empty()) return std::nullopt;
  return static_cast<Window>(values.front());
}

// True when the keyboard focus is on `window` or on a window inside it.
bool FocusIsIn(const XConnection& x, Window window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  // Climbs from the focused window to its parents: with focus on 0x30 inside 0x20 inside `window`,
  // the third pass matches. No focus, PointerRoot and the root itself end the walk as false.
  while (focus != 0 && focus != PointerRoot && focus != x.Root()) {
    if (focus == window) return true;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x.get(), focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

}  // namespace

void RequestCloseViaWindowManager(const XConnection& x, Window window) {
  XEvent event = MakeClientMessage(x, window, "_NET_CLOSE_WINDOW");
  // Here the timestamp comes before the source; _NET_ACTIVE_WINDOW takes them the other way round.
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // source: pager, i.e. a direct user action
  SendToRoot(x, event);
}

void SendDeleteWindow(const XConnection& x, Window window) {
  XEvent event = MakeClientMessage(x, window, "WM_PROTOCOLS");
  event.xclient.data.l[0] = static_cast<long>(x.GetAtom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it selected.
  XSendEvent(x.get(), window, False, NoEventMask, &event);
  x.Sync();
}

::testing::AssertionResult WaitForFocusIn(const XConnection& x, Window window, Millis timeout) {
  if (PollUntil(timeout, [&] { return FocusIsIn(x, window); })) {
    return ::testing::AssertionSuccess();
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  return ::testing::AssertionFailure()
         << "the keyboard focus is not in window 0x" << std::hex << window << " but on 0x" << focus;
}

::testing::AssertionResult ActivateWindow(const XConnection& x, Window window, Millis timeout) {
  XEvent event = MakeClientMessage(x, window, "_NET_ACTIVE_WINDOW");
  event.xclient.data.l[0] = 2;  // source: pager, honoured without focus-stealing checks
  event.xclient.data.l[1] = CurrentTime;
  SendToRoot(x, event);
  std::optional<Window> active;
  // The assignment keeps the last value seen for the failure message. Both waits get the full
  // `timeout`, so a call can take about twice that.
  if (!PollUntil(timeout, [&] { return (active = ActiveWindow(x)) == window; })) {
    return ::testing::AssertionFailure()
           << "window 0x" << std::hex << window << " did not become active; active is 0x"
           << active.value_or(0);
  }
  if (!PollUntil(timeout, [&] { return FocusIsIn(x, window); })) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.get(), &focus, &revert);
    return ::testing::AssertionFailure()
           << "window 0x" << std::hex << window << " is active but the keyboard focus stays on 0x"
           << focus;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace forms::e2e
