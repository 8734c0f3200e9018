// What every peer of a child control shares on Windows; the Tab-key order of peers.
#include "forms/win32/Win32ControlPeer.h"

#include <map>

#include "forms/components/StdCtrlBackend.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace win32 {

bool HoldsFocus(HWND hwnd) {
  const Win32WindowPeer* window = WindowPeerOf(hwnd);
  return hwnd && window && window->FocusWindow() == hwnd;
}

std::wstring PlainMnemonicText(const std::string& text) {
  std::wstring plain;
  for (const wchar_t c : ToWide(text)) {
    if (c == L'&') plain += L'&';
    plain += c;
  }
  return plain;
}

LRESULT ControlColors(HWND control, HDC dc, TColor textColor) {
  const COLORREF background = ParentBackgroundColor(control);
  if (textColor != clWindowText && ::IsWindowEnabled(control)) {
    ::SetTextColor(dc, ToColorRef(textColor));
  }
  ::SetBkColor(dc, background);
  // The system keeps one brush per colour; it must not be deleted.
  ::SetDCBrushColor(dc, background);
  return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
}

ChildWindow::ChildWindow(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent,
                         const std::wstring& text) {
  CreateHandle(exStyle, className, style, parent, text);
}

void ChildWindow::SetFont(const TFont& font) {
  FontHandle made = CreateControlFont(font);
  if (!made || !Handle()) return;
  ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
  font_ = std::move(made);  // the old font is no longer in use
  textColor_ = font.color;
}

LRESULT ChildWindow::OnReflected(UINT message, WPARAM wParam, LPARAM, bool& handled) {
  if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN) return 0;
  handled = true;
  return ControlColors(Handle(), reinterpret_cast<HDC>(wParam), textColor_);
}

}  // namespace win32

// The dialog navigation follows the windows' order among their siblings; Tab stops are the
// input controls, which are created with WS_TABSTOP.
void backend::SetTabOrder(const std::vector<IControlPeer*>& peers) {
  std::map<HWND, HWND> previousInParent;
  for (IControlPeer* peer : peers) {
    auto* target = dynamic_cast<win32::MessageTarget*>(peer);
    if (!target || !target->Handle()) continue;
    const HWND hwnd = target->Handle();
    const HWND parent = ::GetParent(hwnd);
    const auto previous = previousInParent.find(parent);
    const HWND after = previous == previousInParent.end() ? HWND_TOP : previous->second;
    ::SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previousInParent[parent] = hwnd;
  }
}

}  // namespace forms
