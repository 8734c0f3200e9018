// The radio button peer on Windows: a radio button the library checks and unchecks itself,
// its caption wrapped when the control is taller than one line.
#include "forms/components/RadioButton.h"
#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32ControlPeer.h"

namespace forms {
namespace win32 {
namespace {

class Win32RadioButtonPeer : public Win32ControlPeer<IRadioButtonPeer> {
 public:
  // Not an automatic radio button: the components keep one group per parent themselves.
  Win32RadioButtonPeer(TRadioButton& radioButton, HWND parent)
      : Win32ControlPeer(WC_BUTTONW, BS_RADIOBUTTON | BS_MULTILINE | WS_TABSTOP, 0, parent),
        radioButton_(radioButton) {}

  void SetText(const std::string& text) override {
    ::SetWindowTextW(Handle(), PlainMnemonicText(text).c_str());
  }

  void SetChecked(bool checked) override {
    const NotificationMute mute;
    ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  LRESULT OnReflected(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      handled = true;
      if (!NotificationsMuted()) radioButton_.HandleClick();
      return 0;
    }
    return Win32ControlPeer::OnReflected(message, wParam, lParam, handled);
  }

 private:
  TRadioButton& radioButton_;
};

}  // namespace
}  // namespace win32

std::unique_ptr<IRadioButtonPeer> backend::CreateRadioButtonPeer(TRadioButton& radioButton,
                                                                 IControlPeer& parent) {
  return std::make_unique<win32::Win32RadioButtonPeer>(radioButton, win32::ContainerHandle(parent));
}

}  // namespace forms
