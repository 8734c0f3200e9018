// Modal message boxes on Windows: the system's own, above the program's top-most windows.
#include <string_view>
#include <vector>

#include "forms/components/Backend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace {

// The boxes whose MessageBoxW has not returned, the innermost last. The system does not tell
// a box's window, so a hook on this thread notes the first dialog window activated after
// the call began: the box.
std::vector<HWND> boxesUp;
HHOOK activationHook = nullptr;

LRESULT CALLBACK NoteBoxWindow(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = activationHook;
  if (code == HCBT_ACTIVATE) {
    const auto window = reinterpret_cast<HWND>(wParam);
    wchar_t name[16] = {};
    if (::GetClassNameW(window, name, 16) && std::wstring_view(name) == L"#32770") {
      boxesUp.back() = window;
      ::UnhookWindowsHookEx(activationHook);
      activationHook = nullptr;
    }
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

void backend::ShowMessageBox(MessageBoxIcon icon, const std::string& title,
                             const std::string& text) {
  // Owned by the program's active window, so it is modal to it; top-most, so the cover
  // that stays on top of everything does not hide it.
  const HWND active = ::GetActiveWindow();
  const HWND owner = win32::WindowPeerOf(active) ? active : nullptr;
  const UINT flags = MB_OK | MB_TOPMOST | MB_SETFOREGROUND |
                     (icon == MessageBoxIcon::Error ? MB_ICONERROR : MB_ICONWARNING);
  boxesUp.push_back(nullptr);
  if (!activationHook) {
    activationHook = ::SetWindowsHookExW(WH_CBT, NoteBoxWindow, nullptr, ::GetCurrentThreadId());
  }
  struct Down {
    ~Down() {
      boxesUp.pop_back();
      if (activationHook) ::UnhookWindowsHookEx(activationHook);
      activationHook = nullptr;
    }
  } down;
  ::MessageBoxW(owner, win32::ToWide(text).c_str(), win32::ToWide(title).c_str(), flags);
}

void backend::EndMessageBoxes() {
  for (const HWND box : boxesUp) {
    if (box) ::EndDialog(box, IDOK);
  }
}

}  // namespace forms
