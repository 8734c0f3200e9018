// Qt key codes to the virtual-key codes the library speaks.
#include "forms/qt/QtBackend.h"

namespace forms::qt {

// Maps a Qt key code to a virtual-key code by arithmetic for letters, digits and function keys,
// and by a switch for the rest. It keeps no state, and a key it does not know gives 0, so callers
// must take 0 as "no key".
Word ToVirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Word>('0' + (key - Qt::Key_0));
  // Both numberings run without gaps, so the offset carries over: F3 is 0x70 + 2 = 0x72.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
  }
}

}  // namespace forms::qt
