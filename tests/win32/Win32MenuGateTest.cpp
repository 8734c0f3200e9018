// The Shift gate of a cover window on Windows across its context menu: real windows and a
// real pop-up menu under wine64. Windows tells the windows beneath a pop-up menu that shows
// under the pointer that the pointer left them (WM_MOUSELEAVE) while the menu's loop runs;
// Wine sends no such leave, and no pointer messages after the menu, so the test sends the
// pointer's messages to the window procedure as Windows sends them: the pointer enters the
// picture, Shift, a right click opens the menu, the leave comes while it is open, the menu
// closes, the pointer moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "forms/Forms.h"
#include "forms/win32/Win32Form.h"
#include "forms/win32/Win32MessageLoop.h"

namespace forms {
namespace {

const std::string kCover = R"(object Cover: TForm
  BorderStyle = bsNone
  ClientWidth = 300
  ClientHeight = 200
  Font.Height = -12
  KeyPreview = True
  PopupMenu = PopupMenu1
  PixelsPerInch = 96
  object Image1: TImage
    Align = alClient
    PopupMenu = PopupMenu1
  end
  object PopupMenu1: TPopupMenu
    AutoPopup = False
    object N1: TMenuItem
      Caption = 'Black'
    end
  end
end
)";

// A cover with the gate of the program's exit protection in its shift mode: every pointer
// entry into the window or its picture closes the gate, Shift opens it, and the menu opens
// only while it is open.
class TGatedCover : public TForm {
 public:
  TGatedCover() {
    LoadLayout({reinterpret_cast<const std::uint8_t*>(kCover.data()), kCover.size()}, {});
    menu = Field<TPopupMenu>("PopupMenu1");
    OnMouseEnter = [this](TObject*) { CloseGate(); };
    Field<TImage>("Image1")->OnMouseEnter = [this](TObject*) { CloseGate(); };
    OnKeyDown = [this](TObject*, Word& key, TShiftState) {
      if (key == VK_SHIFT) menu->SetAutoPopup(true);
    };
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetBounds(100, 100, 300, 200);
    Show();
  }
  HWND Handle() const { return dynamic_cast<win32::Win32WindowPeer&>(*WindowPeer()).Handle(); }
  HWND Picture() const { return ::GetWindow(Handle(), GW_CHILD); }

  TPopupMenu* menu = nullptr;
  int entries = 0;

 private:
  void CloseGate() {
    ++entries;
    menu->SetAutoPopup(false);
  }
};

LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }

// Shift pressed over `window`, as the message loop hands it to the form first.
void PressShift(HWND window) {
  MSG message{};
  message.hwnd = window;
  message.message = WM_KEYDOWN;
  message.wParam = VK_SHIFT;
  win32::PreviewFormKey(message);
}

// What Windows sends while the menu is open: the leaves of the picture and of the window
// beneath it, as the menu shows under the pointer. Then `whileOpen` (the user moves the
// pointer elsewhere, say), and the menu closes.
struct MenuLoop {
  static inline HWND picture = nullptr;
  static inline HWND window = nullptr;
  static inline POINT pointerThen{};
  static inline bool ran = false;

  static void CALLBACK WhileOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ran = true;
    ::SendMessageW(picture, WM_MOUSELEAVE, 0, 0);
    ::SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    ::SetCursorPos(pointerThen.x, pointerThen.y);
    ::EndMenu();
  }
};

struct GateCase {
  const char* name;
  POINT pointerWhileOpen;  // in the cover's client area; off it when outside
  bool gateOpenAfter;
  friend void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }
};

class Win32MenuGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(Win32MenuGateTest, AMoveAfterTheMenuCountsAsAnEntryOnlyWhenThePointerLeftTheWindow) {
  const GateCase& c = GetParam();
  TGatedCover cover;
  const HWND picture = cover.Picture();
  ASSERT_NE(picture, nullptr);
  POINT inside{150, 100};
  ::ClientToScreen(cover.Handle(), &inside);
  ASSERT_TRUE(::SetCursorPos(inside.x, inside.y));

  // The pointer enters the picture; Shift.
  ::SendMessageW(picture, WM_MOUSEMOVE, 0, ClientPoint(150, 100));
  ASSERT_EQ(cover.entries, 2) << "the window and its picture each hear one entry";
  ASSERT_FALSE(cover.menu->AutoPopup());
  PressShift(picture);
  ASSERT_TRUE(cover.menu->AutoPopup());

  // A right click: the menu opens; Windows tells the picture and the window the pointer left.
  POINT pointerThen = c.pointerWhileOpen;
  ::ClientToScreen(cover.Handle(), &pointerThen);
  MenuLoop::picture = picture;
  MenuLoop::window = cover.Handle();
  MenuLoop::pointerThen = pointerThen;
  MenuLoop::ran = false;
  ::SetTimer(nullptr, 0, 50, MenuLoop::WhileOpen);
  // The button's release asks for the context menu (WM_CONTEXTMENU, from the system's
  // default handling).
  ::SendMessageW(picture, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(150, 100));
  ::SendMessageW(picture, WM_RBUTTONUP, 0, ClientPoint(150, 100));
  ASSERT_TRUE(MenuLoop::ran) << "the menu did not open";

  // The menu has closed; the pointer moves over the picture again.
  ::SetCursorPos(inside.x, inside.y);
  ::SendMessageW(picture, WM_MOUSEMOVE, 0, ClientPoint(151, 100));
  EXPECT_EQ(cover.menu->AutoPopup(), c.gateOpenAfter);
  EXPECT_EQ(cover.entries, c.gateOpenAfter ? 2 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, Win32MenuGateTest,
    ::testing::Values(
        // It stayed over the picture: the gate stays open for the next right click.
        GateCase{"StaysOverThePicture", {150, 100}, true},
        // It went off the window while the menu was open: coming back is a new entry.
        GateCase{"LeavesTheWindowDuringTheMenu", {-60, -60}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a menu, a leave is a leave: the next move is a new entry and closes the gate.
TEST(Win32PointerLeaveTest, ALeaveWithoutAMenuStillClosesTheGateAtTheNextEntry) {
  TGatedCover cover;
  const HWND picture = cover.Picture();
  POINT inside{150, 100};
  ::ClientToScreen(cover.Handle(), &inside);
  ::SetCursorPos(inside.x, inside.y);
  ::SendMessageW(picture, WM_MOUSEMOVE, 0, ClientPoint(150, 100));
  PressShift(picture);
  ASSERT_TRUE(cover.menu->AutoPopup());

  ::SetCursorPos(inside.x - 200, inside.y - 150);
  ::SendMessageW(picture, WM_MOUSELEAVE, 0, 0);
  ::SendMessageW(cover.Handle(), WM_MOUSELEAVE, 0, 0);
  ::SetCursorPos(inside.x, inside.y);
  ::SendMessageW(picture, WM_MOUSEMOVE, 0, ClientPoint(150, 100));
  EXPECT_FALSE(cover.menu->AutoPopup());
  EXPECT_EQ(cover.entries, 4);
}

}  // namespace
}  // namespace forms
