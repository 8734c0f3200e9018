// The window peer on Windows: a top-level window of the backend's class that reports to its
// TForm.
#pragma once

#include "forms/components/Form.h"
#include "forms/components/Peers.h"
#include "forms/win32/Win32Backend.h"

namespace forms::win32 {

class Win32WindowPeer : public IWindowPeer, public MessageTarget {
 public:
  explicit Win32WindowPeer(TForm& form);

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override;
  void Invalidate() override;
  TPoint ClientToScreen(TPoint point) const override;
  void SetCaption(const std::string& caption) override;
  void SetColor(TColor color) override;
  void SetStayOnTop(bool stayOnTop) override;
  void BringToFront() override;
  void Repaint() override;
  TRect FrameExtents() const override;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  TCursor Cursor() const override { return cursor_; }
  COLORREF BackgroundColor() const override { return ToColorRef(color_); }

  TForm& Form() const { return form_; }
  // Dialog forms let the system's dialog navigation move the focus with Tab and arrows.
  bool NavigatesLikeDialog() const;

  // The control with the keyboard focus in this window, or that gets it back when the
  // window is activated again.
  HWND FocusWindow() const;

  // From this window and the backend's windows inside it: the pointer moved over one of
  // them, or left one. The form hears of the pointer entering it once per entry.
  void PointerMoved();
  void PointerLeft();
  // Whether a pop-up menu this window owns is open. Showing it under the pointer tells the
  // windows beneath that the pointer left them, though it never did: such leaves do not count,
  // and when the menu closes each window decides whether the pointer is still over it.
  bool MenuOpen() const { return menuOpen_; }

 private:
  DWORD Style() const;
  DWORD ExStyle() const;
  void KeepAboveMainForm();
  // Restores the focus of a reactivated window; true when it did.
  bool Activated(WPARAM state);
  void EndSession();
  void MenuClosed();
  void ScaleForm(int dpi);
  void DpiChanged(int dpi, const RECT& suggested);

  TForm& form_;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  bool pointerInside_ = false;
  bool trackingLeave_ = false;
  bool menuOpen_ = false;
  HWND savedFocus_ = nullptr;
};

// The window peer of the form a window of the backend belongs to, or null.
Win32WindowPeer* WindowPeerOf(HWND hwnd);

// Sent to the windows inside a form's window when a pop-up menu it owned has closed.
constexpr UINT kMenuClosed = WM_APP + 17;

// Whether the pointer is within `window` and that window, or one inside it, is the one under
// the pointer (no other window stands above it there).
bool PointerOverWindow(HWND window);

}  // namespace forms::win32
