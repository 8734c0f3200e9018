// The combo box peer on Windows: a drop-down list that reports only the user's picks.
#include "forms/components/ComboBox.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32ControlPeer.h"

namespace forms {
namespace win32 {
namespace {

// Room below the box for the list when it drops down.
constexpr int kDropDownHeight = 160;

class Win32ComboBoxPeer : public Win32ControlPeer<IComboBoxPeer> {
 public:
  Win32ComboBoxPeer(TComboBox& comboBox, HWND parent)
      : Win32ControlPeer(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, parent),
        comboBox_(comboBox) {}

  // A combo box's window height includes its dropped-down list; the closed box is as high
  // as the layout says.
  void SetBounds(const TRect& bounds) override {
    ::MoveWindow(Handle(), bounds.left, bounds.top, bounds.Width(),
                 bounds.Height() + kDropDownHeight, TRUE);
    height_ = bounds.Height();
    FitSelectionField();
  }

  void SetFont(const TFont& font) override {
    Win32ControlPeer::SetFont(font);
    FitSelectionField();
  }

  void SetItems(const std::vector<std::string>& items, int itemIndex) override {
    const NotificationMute mute;
    ::SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
      ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
    }
    ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(itemIndex), 0);
  }

  void SetItemIndex(int itemIndex) override {
    const NotificationMute mute;
    ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(itemIndex), 0);
  }

  LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
      handled = true;
      if (!NotificationsMuted()) {
        comboBox_.HandleChange(static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
      }
      return 0;
    }
    return Win32ControlPeer::OnReflected(message, wParam, lParam, handled);
  }

 private:
  // The closed box's height comes from its selection field's: the box's border adds 6.
  void FitSelectionField() {
    if (height_ > 8)
      ::SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height_ - 6);
  }

  TComboBox& comboBox_;
  int height_ = 0;
};

}  // namespace
}  // namespace win32

std::unique_ptr<IComboBoxPeer> backend::CreateComboBoxPeer(TComboBox& comboBox,
                                                           IControlPeer& parent) {
  return std::make_unique<win32::Win32ComboBoxPeer>(comboBox, win32::ContainerHandle(parent));
}

}  // namespace forms
