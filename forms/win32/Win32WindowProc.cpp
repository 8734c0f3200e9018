// The backend's window class and its one window procedure: every message of a backend
// window, or of a system control the backend created, goes to the object behind it.
#include <exception>
#include <string_view>

#include "forms/Exceptions.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32MessageLoop.h"

namespace forms::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrvantaWindow";
constexpr wchar_t kPeerProperty[] = L"OrvantaPeer";
constexpr UINT_PTR kSubclassId = 1;
int muteDepth = 0;

// The control a parent's notification comes from, for the notifications that are reflected.
HWND NotifyingControl(UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    default:
      return nullptr;
  }
}

LRESULT Reflect(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  const HWND control = NotifyingControl(message, wParam, lParam);
  if (!control || control == hwnd) return 0;
  MessageTarget* target = TargetOf(control);
  return target ? target->OnReflected(message, wParam, lParam, handled) : 0;
}

// A C++ exception must not unwind through the system's frames: it is kept and raised again
// by the message loop once the system has returned.
template <class Fn>
LRESULT Guarded(Fn&& fn, bool& handled) {
  try {
    return fn();
  } catch (...) {
    KeepPendingException(std::current_exception());
    handled = true;
    return 0;
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  bool handled = false;
  LRESULT result = 0;
  if (MessageTarget* target = TargetOf(hwnd)) {
    result = Dispatch(*target, hwnd, message, wParam, lParam, handled);
  }
  return handled ? result : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
  bool handled = false;
  LRESULT result = 0;
  if (MessageTarget* target = TargetOf(hwnd)) {
    result = Dispatch(*target, hwnd, message, wParam, lParam, handled);
  }
  return handled ? result : ::DefSubclassProc(hwnd, message, wParam, lParam);
}

const wchar_t* RegisteredClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ModuleInstance();
    // No class cursor and no class brush: WM_SETCURSOR picks the pointer, and the first
    // thing a window paints is its own colour, never a flash of another.
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassExW(&windowClass);
  }();
  if (!atom)
    throw Exception("cannot register the window class: " + SystemErrorText(::GetLastError()));
  return kClassName;
}

// Answers WM_SETCURSOR over the client area: a window (or one it lies in) that asks for no
// pointer gets none; the backend's own windows show the arrow otherwise, and system
// controls keep their own pointer (an edit's I-beam).
bool SetPointer(HWND hwnd, WPARAM wParam, LPARAM lParam, bool systemControl) {
  if (LOWORD(lParam) != HTCLIENT) return false;
  const auto under = reinterpret_cast<HWND>(wParam);
  const TCursor cursor = EffectiveCursor(under);
  if (cursor == crNone) {
    ::SetCursor(nullptr);
    return true;
  }
  if (cursor != crDefault || (under == hwnd && !systemControl)) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return true;
  }
  return false;
}

}  // namespace

LRESULT Dispatch(MessageTarget& target, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 bool& handled) {
  if (message == WM_NCDESTROY) {
    target.Detach();
    return 0;
  }
  if (message == WM_SETCURSOR && SetPointer(hwnd, wParam, lParam, target.subclassed_)) {
    handled = true;
    return TRUE;
  }
  return Guarded(
      [&]() -> LRESULT {
        const LRESULT reflected = Reflect(hwnd, message, wParam, lParam, handled);
        if (handled) return reflected;
        return target.OnMessage(message, wParam, lParam, handled);
      },
      handled);
}

MessageTarget::~MessageTarget() {
  const HWND hwnd = hwnd_;
  Detach();
  if (hwnd) ::DestroyWindow(hwnd);
}

void MessageTarget::Detach() {
  if (!hwnd_) return;
  if (subclassed_) {
    ::RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
    ::RemovePropW(hwnd_, kPeerProperty);
  } else {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  }
  hwnd_ = nullptr;
  subclassed_ = false;
}

LRESULT MessageTarget::OnMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT MessageTarget::OnReflected(UINT, WPARAM, LPARAM, bool&) { return 0; }

COLORREF MessageTarget::BackgroundColor() const { return ::GetSysColor(COLOR_BTNFACE); }

COLORREF ParentBackgroundColor(HWND window) {
  const MessageTarget* parent = TargetOf(::GetParent(window));
  return parent ? parent->BackgroundColor() : ::GetSysColor(COLOR_BTNFACE);
}

void FillWithColor(HDC dc, const RECT& area, COLORREF color) {
  const BrushHandle brush(::CreateSolidBrush(color));
  ::FillRect(dc, &area, brush.get());
}

LRESULT EraseWithColor(HWND window, WPARAM wParam, COLORREF color, bool& handled) {
  RECT area{};
  ::GetClientRect(window, &area);
  FillWithColor(reinterpret_cast<HDC>(wParam), area, color);
  handled = true;
  return 1;
}

void MessageTarget::CreateHandle(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent,
                                 const std::wstring& text) {
  const bool own = className == nullptr;
  hwnd_ = ::CreateWindowExW(exStyle, own ? RegisteredClass() : className, text.c_str(), style, 0, 0,
                            0, 0, parent, nullptr, ModuleInstance(), own ? this : nullptr);
  if (!hwnd_) throw Exception("cannot create a window: " + SystemErrorText(::GetLastError()));
  if (own) return;
  // A system control's user data is not ours to take: a window property names its object.
  ::SetPropW(hwnd_, kPeerProperty, this);
  subclassed_ = ::SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, 0) != FALSE;
}

MessageTarget* TargetOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  if (process != ::GetCurrentProcessId()) return nullptr;
  wchar_t name[32] = {};
  ::GetClassNameW(hwnd, name, 32);
  if (std::wstring_view(name) == kClassName) {
    return reinterpret_cast<MessageTarget*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  return static_cast<MessageTarget*>(::GetPropW(hwnd, kPeerProperty));
}

HWND ContainerHandle(IControlPeer& peer) {
  auto* target = dynamic_cast<MessageTarget*>(&peer);
  if (!target || !target->Handle()) throw Exception("the parent control has no window");
  return target->Handle();
}

NotificationMute::NotificationMute() { ++muteDepth; }
NotificationMute::~NotificationMute() { --muteDepth; }
bool NotificationsMuted() { return muteDepth > 0; }

TCursor EffectiveCursor(HWND hwnd) {
  for (HWND window = hwnd; window; window = ::GetParent(window)) {
    const MessageTarget* target = TargetOf(window);
    if (target && target->Cursor() != crDefault) return target->Cursor();
    if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return crDefault;
}

}  // namespace forms::win32
