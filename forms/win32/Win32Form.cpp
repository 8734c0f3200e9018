// The window peer on Windows: a top-level window of the backend's class that reports to its
// TForm.
#include "forms/win32/Win32Form.h"

#include <string_view>

#include "forms/components/Application.h"
#include "forms/components/Backend.h"
#include "forms/win32/Win32MessageLoop.h"

namespace forms {
namespace win32 {
namespace {

bool IsDialogBorder(TFormBorderStyle style) {
  return style == TFormBorderStyle::bsDialog || style == TFormBorderStyle::bsSingle;
}

HWND OwnerHandle(const TForm& form) {
  const TForm* owner = form.OwnerForm();
  return owner ? dynamic_cast<Win32WindowPeer&>(*owner->WindowPeer()).Handle() : nullptr;
}

bool IsInside(HWND window, HWND root) {
  return window && (window == root || ::IsChild(root, window));
}

BOOL CALLBACK TellMenuClosed(HWND child, LPARAM) {
  ::SendMessageW(child, kMenuClosed, 0, 0);
  return TRUE;
}

// Enter in an open drop-down list closes the list; it is no dialog key then.
bool DropDownOpen() {
  const HWND focus = ::GetFocus();
  wchar_t name[16] = {};
  if (!focus || !::GetClassNameW(focus, name, 16)) return false;
  return std::wstring_view(name) == WC_COMBOBOXW &&
         ::SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

}  // namespace

Win32WindowPeer::Win32WindowPeer(TForm& form) : form_(form) {
  CreateHandle(ExStyle(), nullptr, Style(), OwnerHandle(form));
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ApplicationIcon(false)));
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ApplicationIcon(true)));
  // The form was scaled to the system's density when its layout was loaded; the monitor the
  // window is on may have another. Its controls' windows do not exist yet.
  ScaleForm(WindowDpi(Handle()));
}

DWORD Win32WindowPeer::Style() const {
  const DWORD common = WS_CLIPCHILDREN;
  switch (form_.BorderStyle()) {
    case TFormBorderStyle::bsNone:
      return common | WS_POPUP;
    case TFormBorderStyle::bsDialog:
      return common | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow:
      return common | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    default:
      return common | WS_OVERLAPPEDWINDOW;
  }
}

DWORD Win32WindowPeer::ExStyle() const {
  DWORD style = 0;
  if (form_.BorderStyle() == TFormBorderStyle::bsDialog) style |= WS_EX_DLGMODALFRAME;
  if (form_.BorderStyle() == TFormBorderStyle::bsToolWindow ||
      form_.BorderStyle() == TFormBorderStyle::bsSizeToolWin) {
    style |= WS_EX_TOOLWINDOW;
  }
  if (NavigatesLikeDialog()) style |= WS_EX_CONTROLPARENT;
  if (form_.FormStyle() == TFormStyle::fsStayOnTop) style |= WS_EX_TOPMOST;
  return style;
}

bool Win32WindowPeer::NavigatesLikeDialog() const { return IsDialogBorder(form_.BorderStyle()); }

TRect Win32WindowPeer::FrameExtents() const {
  if (form_.BorderStyle() == TFormBorderStyle::bsNone) return {};
  const RECT rect = WindowRectAround({}, Style(), ExStyle(), WindowDpi(Handle()));
  return {-rect.left, -rect.top, rect.right, rect.bottom};
}

void Win32WindowPeer::SetBounds(const TRect& bounds) {
  // Left and top place the window's frame; width and height are the client area's.
  const TRect frame = FrameExtents();
  ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width() + frame.left + frame.right,
               bounds.Height() + frame.top + frame.bottom, TRUE);
}

void Win32WindowPeer::SetVisible(bool visible) {
  if (visible) KeepAboveMainForm();
  ::ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
  if (visible) ::UpdateWindow(Handle());
}

// The program's other windows belong to the main form, so the system keeps them above it
// although it stays on top of everything else; a form created before the main form's
// window gets its owner here.
void Win32WindowPeer::KeepAboveMainForm() {
  const HWND main = OwnerHandle(form_);
  if (!main || ::GetWindow(Handle(), GW_OWNER) == main) return;
  ::SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));
}

void Win32WindowPeer::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  // The pointer changes at once, not only at its next move.
  POINT at{};
  ::GetCursorPos(&at);
  if (IsInside(::WindowFromPoint(at), Handle())) {
    ::SendMessageW(::WindowFromPoint(at), WM_SETCURSOR,
                   reinterpret_cast<WPARAM>(::WindowFromPoint(at)),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
}

void Win32WindowPeer::Invalidate() { ::InvalidateRect(Handle(), nullptr, TRUE); }

TPoint Win32WindowPeer::ClientToScreen(TPoint point) const {
  POINT screen{point.x, point.y};
  ::ClientToScreen(Handle(), &screen);
  return {screen.x, screen.y};
}

void Win32WindowPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(Handle(), ToWide(caption).c_str());
}

void Win32WindowPeer::SetColor(TColor color) {
  color_ = color;
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32WindowPeer::SetStayOnTop(bool stayOnTop) {
  ::SetWindowPos(Handle(), stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32WindowPeer::BringToFront() {
  ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(Handle());
}

void Win32WindowPeer::Repaint() {
  ::RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32WindowPeer::PointerMoved() {
  if (pointerInside_) return;
  pointerInside_ = true;
  form_.HandleMouseEnter();
}

void Win32WindowPeer::PointerLeft() {
  // Whether the pointer left is decided when the menu closes.
  if (menuOpen_) return;
  // Moving onto a window inside this one is no leaving.
  POINT at{};
  ::GetCursorPos(&at);
  if (IsInside(::WindowFromPoint(at), Handle())) return;
  pointerInside_ = false;
}

// The pointer that was over the window when the menu opened is still inside if it is over
// the window now; moved onto another window meanwhile, its coming back is a new entry. The
// windows inside this one decide the same for themselves.
void Win32WindowPeer::MenuClosed() {
  menuOpen_ = false;
  if (pointerInside_) pointerInside_ = PointerOverWindow(Handle());
  ::EnumChildWindows(Handle(), TellMenuClosed, 0);
}

HWND Win32WindowPeer::FocusWindow() const {
  return ::GetActiveWindow() == Handle() ? ::GetFocus() : savedFocus_;
}

// A dialog form gives the focus back to the control that had it when it is activated
// again, as the system's dialogs do.
bool Win32WindowPeer::Activated(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE) {
    const HWND focus = ::GetFocus();
    if (IsInside(focus, Handle()) && focus != Handle()) savedFocus_ = focus;
    return false;
  }
  if (!savedFocus_ || !IsInside(savedFocus_, Handle()) || !::IsWindowEnabled(savedFocus_)) {
    return false;
  }
  ::SetFocus(savedFocus_);
  return true;
}

LRESULT Win32WindowPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (message) {
    case WM_ERASEBKGND:
      return EraseWithColor(Handle(), wParam, BackgroundColor(), handled);
    case WM_MOUSEMOVE:
      if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
        trackingLeave_ = ::TrackMouseEvent(&track) != FALSE;
      }
      PointerMoved();
      return 0;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      PointerLeft();
      return 0;
    case WM_ENTERMENULOOP:
      menuOpen_ = true;
      return 0;
    case WM_EXITMENULOOP:
      MenuClosed();
      return 0;
    case WM_CONTEXTMENU: {
      handled = true;
      const bool fromKeyboard = lParam == -1;
      form_.HandleContextPopup({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, fromKeyboard);
      return 0;
    }
    case WM_CLOSE:
      // The form decides: its close query, hiding, the end of the program.
      handled = true;
      form_.HandleCloseRequest();
      return 0;
    case WM_QUERYENDSESSION:
      handled = true;
      EndSession();
      return TRUE;
    case WM_ENDSESSION:
      handled = true;
      if (wParam) EndSession();
      return 0;
    case WM_ACTIVATE:
      handled = Activated(wParam);
      return 0;
    case WM_DPICHANGED:
      handled = true;
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      return 0;
  }
}

// A borderless window keeps its place and size in pixels while its contents scale: the cover
// was placed over a screen by the screen's own metrics, whose pixels do not change with their
// density.
void Win32WindowPeer::ScaleForm(int dpi) {
  const TRect kept = form_.BoundsRect();
  form_.ScaleForPPI(dpi);
  if (form_.BorderStyle() == TFormBorderStyle::bsNone) {
    form_.SetBounds(kept.left, kept.top, kept.Width(), kept.Height());
  }
}

// The window moved to a monitor of another density, or its monitor's density changed: the
// form scales, and a framed window takes the place the system suggests, which keeps it where
// the user dragged it.
void Win32WindowPeer::DpiChanged(int dpi, const RECT& suggested) {
  ScaleForm(dpi);
  if (form_.BorderStyle() == TFormBorderStyle::bsNone) return;
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  ::GetClientRect(Handle(), &client);
  form_.SetBounds(suggested.left, suggested.top, client.right, client.bottom);
}

// The session ends: the system's request to end the program, which also ends a message box
// that is up, whichever of the program's windows hears it first. The main form's close query
// decides, as at any end; another form is not closed on its own first, since closing a
// dialog may throw away what the main form's close would keep (the settings dialog's edits).
void Win32WindowPeer::EndSession() {
  if (Application && Application->MainForm()) {
    Application->HandleEndRequest();
  } else if (form_.Visible()) {
    form_.HandleCloseRequest();
  }
}

bool PointerOverWindow(HWND window) {
  POINT at{};
  RECT area{};
  if (!::GetCursorPos(&at) || !::GetWindowRect(window, &area)) return false;
  return ::PtInRect(&area, at) && IsInside(::WindowFromPoint(at), window);
}

Win32WindowPeer* WindowPeerOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  return dynamic_cast<Win32WindowPeer*>(TargetOf(::GetAncestor(hwnd, GA_ROOT)));
}

bool PreviewFormKey(const MSG& message) {
  Win32WindowPeer* peer = WindowPeerOf(message.hwnd);
  if (!peer || !::IsWindowEnabled(peer->Handle())) return false;
  const auto key = static_cast<Word>(message.wParam);
  const TShiftState shift = CurrentShiftState();
  if (peer->Form().HandleKeyDown(key, shift)) return true;
  if ((key == VK_RETURN || key == VK_ESCAPE) && DropDownOpen()) return false;
  // Enter, Esc and access keys go to the form's buttons and accelerators.
  return peer->Form().HandleDialogKey(key, shift);
}

HWND DialogNavigationWindow(const MSG& message) {
  Win32WindowPeer* peer = WindowPeerOf(message.hwnd);
  return peer && peer->NavigatesLikeDialog() ? peer->Handle() : nullptr;
}

}  // namespace win32

std::unique_ptr<IWindowPeer> backend::CreateWindowPeer(TForm& form) {
  return std::make_unique<win32::Win32WindowPeer>(form);
}

}  // namespace forms
