// Modal message boxes on Windows: the system's own, above the program's top-most windows.
#include "forms/components/Backend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Form.h"

namespace forms {

void backend::ShowMessageBox(MessageBoxIcon icon, const std::string& title,
                             const std::string& text) {
  // Owned by the program's active window, so it is modal to it; top-most, so the cover
  // that stays on top of everything does not hide it.
  const HWND active = ::GetActiveWindow();
  const HWND owner = win32::WindowPeerOf(active) ? active : nullptr;
  const UINT flags = MB_OK | MB_TOPMOST | MB_SETFOREGROUND |
                     (icon == MessageBoxIcon::Error ? MB_ICONERROR : MB_ICONWARNING);
  ::MessageBoxW(owner, win32::ToWide(text).c_str(), win32::ToWide(title).c_str(), flags);
}

}  // namespace forms
