// What every peer of a child control shares on Windows: one window in the parent's window,
// the common properties, the control's font and its colours.
#pragma once

#include <string>

#include "forms/components/Control.h"
#include "forms/components/Font.h"
#include "forms/win32/Win32Backend.h"

namespace forms::win32 {

// True when `hwnd` is its window's focus control, whether or not the window is active now.
bool HoldsFocus(HWND hwnd);
// Text for a control that would read "&" as an access-key mark: shown as it is.
std::wstring PlainMnemonicText(const std::string& text);
// Answers a control's WM_CTLCOLOR* message: its text colour (clWindowText: the system's)
// and its parent's colour behind it.
LRESULT ControlColors(HWND control, HDC dc, TColor textColor);

// A system control (button, edit, static ...) with the parent's colour behind its text.
class ChildWindow : public MessageTarget {
 public:
  ChildWindow(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent,
              const std::wstring& text = {});
  void SetFont(const TFont& font);
  HFONT Font() const { return font_.get(); }
  LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  FontHandle font_;
  TColor textColor_ = clWindowText;
};

template <class Interface>
class Win32ControlPeer : public Interface, public ChildWindow {
 public:
  Win32ControlPeer(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent)
      : ChildWindow(className, style | WS_CHILD | WS_CLIPSIBLINGS, exStyle, parent) {}

  void SetBounds(const TRect& bounds) override {
    if (Handle()) {
      ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
    }
  }
  void SetVisible(bool visible) override {
    if (Handle()) ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
  }
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  void Invalidate() override {
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
  }
  TPoint ClientToScreen(TPoint point) const override {
    POINT screen{point.x, point.y};
    if (Handle()) ::ClientToScreen(Handle(), &screen);
    return {screen.x, screen.y};
  }
  void SetEnabled(bool enabled) override {
    if (Handle()) ::EnableWindow(Handle(), enabled);
  }
  void SetFont(const TFont& font) override { ChildWindow::SetFont(font); }
  void SetFocus() override {
    if (Handle()) ::SetFocus(Handle());
  }
  bool Focused() const override { return HoldsFocus(Handle()); }
  TCursor Cursor() const override { return cursor_; }

 private:
  TCursor cursor_ = crDefault;
};

}  // namespace forms::win32
