// The group box peer on Windows: a window of the backend's class that holds the controls,
// with the system's group-box frame beneath them. The controls are the holder's children,
// so their notifications come back through the backend's window procedure.
#include "forms/components/GroupBox.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32ControlPeer.h"

namespace forms {
namespace win32 {
namespace {

class Win32GroupBoxPeer : public IGroupBoxPeer, public MessageTarget {
 public:
  explicit Win32GroupBoxPeer(HWND parent) {
    // The holder takes part in the dialog navigation of its controls.
    CreateHandle(WS_EX_CONTROLPARENT, nullptr, WS_CHILD | WS_CLIPSIBLINGS, parent);
    frame_ = std::make_unique<ChildWindow>(
        WC_BUTTONW, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0, Handle());
  }

  void SetBounds(const TRect& bounds) override {
    ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
    // The frame stays beneath the controls in the order of the windows.
    ::SetWindowPos(frame_->Handle(), HWND_BOTTOM, 0, 0, bounds.Width(), bounds.Height(),
                   SWP_NOACTIVATE);
  }
  void SetVisible(bool visible) override { ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE); }
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  void Invalidate() override {
    ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  TPoint ClientToScreen(TPoint point) const override {
    POINT screen{point.x, point.y};
    ::ClientToScreen(Handle(), &screen);
    return {screen.x, screen.y};
  }
  void SetEnabled(bool enabled) override { ::EnableWindow(frame_->Handle(), enabled); }
  void SetFont(const TFont& font) override { frame_->SetFont(font); }
  void SetText(const std::string& text) override {
    ::SetWindowTextW(frame_->Handle(), PlainMnemonicText(text).c_str());
  }

  TCursor Cursor() const override { return cursor_; }
  // The group box shows its parent's colour.
  COLORREF BackgroundColor() const override { return ParentBackgroundColor(Handle()); }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
    if (message != WM_ERASEBKGND) return 0;
    return EraseWithColor(Handle(), wParam, BackgroundColor(), handled);
  }

 private:
  std::unique_ptr<ChildWindow> frame_;
  TCursor cursor_ = crDefault;
};

}  // namespace
}  // namespace win32

std::unique_ptr<IGroupBoxPeer> backend::CreateGroupBoxPeer(TGroupBox&, IControlPeer& parent) {
  return std::make_unique<win32::Win32GroupBoxPeer>(win32::ContainerHandle(parent));
}

}  // namespace forms
