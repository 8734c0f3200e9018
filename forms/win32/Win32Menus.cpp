// Context menus on Windows: a popup menu built from the menu's items each time it opens.
#include <vector>

#include "forms/components/Backend.h"
#include "forms/components/Menus.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace win32 {
namespace {

struct MenuDeleter {
  void operator()(HMENU menu) const { ::DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

// Appends the items; command ids are positions in `commands` plus one (0 means "none").
void AddItems(HMENU menu, const std::vector<TMenuItem*>& items, std::vector<TMenuItem*>& commands) {
  for (TMenuItem* item : items) {
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // The caption keeps its "&": the menu underlines the access key and answers it.
    const std::wstring caption = ToWide(item->Caption());
    const UINT state = item->Enabled() ? MF_ENABLED : MF_GRAYED;
    if (!item->Items().empty()) {
      MenuHandle sub(::CreatePopupMenu());
      AddItems(sub.get(), item->Items(), commands);
      if (::AppendMenuW(menu, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(sub.get()),
                        caption.c_str())) {
        sub.release();  // the parent menu destroys it
      }
      continue;
    }
    commands.push_back(item);
    ::AppendMenuW(menu, MF_STRING | state, commands.size(), caption.c_str());
  }
}

// The window that owns the menu: the program's active window, else its main form's.
HWND MenuOwner() {
  const HWND active = ::GetActiveWindow();
  if (WindowPeerOf(active)) return active;
  POINT at{};
  ::GetCursorPos(&at);
  if (Win32WindowPeer* peer = WindowPeerOf(::WindowFromPoint(at))) return peer->Handle();
  return active;
}

}  // namespace
}  // namespace win32

TMenuItem* backend::TrackPopupMenu(TPopupMenu& menu, TPoint at) {
  win32::MenuHandle native(::CreatePopupMenu());
  if (!native) return nullptr;
  std::vector<TMenuItem*> commands;
  win32::AddItems(native.get(), menu.Items(), commands);
  const HWND owner = win32::MenuOwner();
  // The owner must be the foreground window, or the menu does not close when the user
  // clicks elsewhere.
  ::SetForegroundWindow(owner);
  // The chosen item is returned, not sent as a command; the owner is told that the menu's
  // loop begins and ends (WM_ENTERMENULOOP, WM_EXITMENULOOP), which a pointer leaving for
  // the menu needs to be told from one leaving the window.
  const auto chosen = static_cast<std::size_t>(::TrackPopupMenu(
      native.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
  ::PostMessageW(owner, WM_NULL, 0, 0);
  return chosen >= 1 && chosen <= commands.size() ? commands[chosen - 1] : nullptr;
}

}  // namespace forms
