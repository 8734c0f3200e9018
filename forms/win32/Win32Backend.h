// Shared core of the Win32 backend: the window class and its one window procedure, the
// peer objects windows report to, notification reflection and muting, handle ownership and
// conversions between the library's types and the system's.
#pragma once

// The library's headers come before the system's: windows.h defines macros with the names
// of some of the library's own (TextOut, DEFAULT_CHARSET, SHIFTJIS_CHARSET).
#include "forms/Types.h"
#include "forms/components/Font.h"
#include "forms/components/Peers.h"
#include "forms/graphics/Canvas.h"
#include "forms/platform/win32/WideText.h"
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <ole2.h>
#include <windowsx.h>
// clang-format on

#include <memory>
#include <string>
#include <type_traits>

#undef TextOut
#undef DEFAULT_CHARSET
#undef SHIFTJIS_CHARSET

namespace forms::win32 {

// Owning handles: GDI objects and icons are deleted with their owner.
struct GdiObjectDeleter {
  void operator()(void* object) const { ::DeleteObject(static_cast<HGDIOBJ>(object)); }
};
template <class Handle>
using GdiHandle = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
using FontHandle = GdiHandle<HFONT>;
using BrushHandle = GdiHandle<HBRUSH>;
using BitmapHandle = GdiHandle<HBITMAP>;

struct IconDeleter {
  void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The object behind one window of the backend: a window of the backend's own class or a
// system control (button, edit, ...), which is subclassed so that its messages reach this
// object too. The window goes with the object; a window destroyed first (with its parent)
// leaves the object without one.
class MessageTarget {
 public:
  MessageTarget() = default;
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;
  virtual ~MessageTarget();

  HWND Handle() const { return hwnd_; }

  // A message of this object's own window. Set `handled` to skip the default processing.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  // A notification the parent received from this object's control (WM_COMMAND, WM_NOTIFY,
  // WM_CTLCOLOR*), sent back here so that each control handles its own.
  virtual LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  // The pointer shape over this window (crDefault: the parent's).
  virtual TCursor Cursor() const { return crDefault; }
  // The colour this window's children show behind themselves.
  virtual COLORREF BackgroundColor() const;

 protected:
  // Creates the window. A null `className` makes a window of the backend's own class.
  void CreateHandle(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent,
                    const std::wstring& text = {});

 private:
  friend LRESULT Dispatch(MessageTarget& target, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam, bool& handled);
  void Detach();

  HWND hwnd_ = nullptr;
  bool subclassed_ = false;
};

// The messages of a window the backend draws itself and that lets the pointer through to its
// parent, as a label or bevel drawn on the parent would: no background erase (the paint
// covers the window), `paint()` for WM_PAINT, HTTRANSPARENT for hit tests.
template <class Paint>
LRESULT HandleSelfDrawnMessage(UINT message, bool& handled, Paint&& paint) {
  switch (message) {
    case WM_ERASEBKGND:
      handled = true;
      return 1;
    case WM_PAINT:
      handled = true;
      paint();
      return 0;
    case WM_NCHITTEST:
      handled = true;
      return HTTRANSPARENT;
    default:
      return 0;
  }
}

// The object a window of the backend reports to, or null for foreign windows.
MessageTarget* TargetOf(HWND hwnd);

// The colour a child window shows behind itself: its parent's background colour, or the
// button face where the parent is no window of the backend.
COLORREF ParentBackgroundColor(HWND window);
// Fills `area` with a plain colour.
void FillWithColor(HDC dc, const RECT& area, COLORREF color);
// WM_ERASEBKGND of a window that shows a plain colour behind its children: fills its client
// area with `color` (wParam is the device context) and tells the system it is done.
LRESULT EraseWithColor(HWND window, WPARAM wParam, COLORREF color, bool& handled);

// While one exists, controls report no change back to their components: values the library
// pushes into a control never come back as the user's doing.
class NotificationMute {
 public:
  NotificationMute();
  ~NotificationMute();
  NotificationMute(const NotificationMute&) = delete;
  NotificationMute& operator=(const NotificationMute&) = delete;
};
bool NotificationsMuted();

// The window a peer's children are created in.
HWND ContainerHandle(IControlPeer& peer);

// The module's instance handle (the exe's).
HINSTANCE ModuleInstance();
// The icon every window shows (null until the program sets one).
HICON ApplicationIcon(bool small);

// Conversions.
COLORREF ToColorRef(TColor color);  // system colours resolved
inline RECT ToRect(const TRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
inline TRect FromRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
TShiftState CurrentShiftState();
// The pixel density of the monitor a window is on (the system's where Windows tells no
// other), and the window rectangle around a client rectangle at a density: the title bar and
// borders scale with the monitor under per-monitor awareness.
int WindowDpi(HWND hwnd);
RECT WindowRectAround(RECT client, DWORD style, DWORD exStyle, int dpi);
// The font for a control: a negative height is the character height in pixels.
FontHandle CreateControlFont(const TFont& font);
// The effective pointer for the window under the pointer: the first shape set on it or on a
// window it lies in; crDefault when none is.
TCursor EffectiveCursor(HWND hwnd);

}  // namespace forms::win32
