// The Win32 window peer when Windows reports a change of the monitor's pixel density
// (WM_DPICHANGED): real windows under wine64, the message sent as the system sends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "forms/Forms.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace {

// A form whose layout comes from the test.
class TDensityForm : public TForm {
 public:
  explicit TDensityForm(const std::string& layout) {
    LoadLayout({reinterpret_cast<const std::uint8_t*>(layout.data()), layout.size()}, {});
    CreatePeer();
  }
  HWND Handle() const { return dynamic_cast<win32::Win32WindowPeer&>(*WindowPeer()).Handle(); }
  template <class T>
  T& Get(std::string_view name) {
    return *Field<T>(name);
  }
};

const std::string kDialog = R"(object Dialog: TForm
  BorderStyle = bsDialog
  ClientWidth = 200
  ClientHeight = 100
  Font.Height = -12
  PixelsPerInch = 96
  object Button1: TButton
    Left = 10
    Top = 10
    Width = 75
    Height = 25
    Caption = 'OK'
  end
end
)";

const std::string kCover = R"(object Cover: TForm
  BorderStyle = bsNone
  ClientWidth = 688
  ClientHeight = 446
  Font.Height = -12
  PixelsPerInch = 96
  object Image1: TImage
    Align = alClient
  end
end
)";

RECT WindowRect(HWND hwnd) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  return rect;
}

RECT ClientRect(HWND hwnd) {
  RECT rect{};
  ::GetClientRect(hwnd, &rect);
  return rect;
}

void SendDpiChanged(HWND hwnd, int dpi, RECT suggested) {
  ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The test prefix's display is at 96: the forms are made at their layout's size.
TEST(Win32DpiTest, AFormIsMadeAtTheDensityOfItsMonitor) {
  TDensityForm form(kDialog);
  EXPECT_EQ(form.PixelsPerInch(), win32::WindowDpi(form.Handle()));
  EXPECT_EQ(ClientRect(form.Handle()).right,
            ScaleLayoutValue(200, form.PixelsPerInch(), TForm::kDesignPixelsPerInch));
}

// Moved to a monitor of twice the density: the controls and the font double, and the window
// takes the rectangle the system suggests, frame and all.
TEST(Win32DpiTest, AFramedFormScalesAndTakesTheSuggestedRectangle) {
  TDensityForm form(kDialog);
  const int dpi = form.PixelsPerInch() * 2;
  const RECT suggested{120, 80, 120 + 440, 80 + 260};
  SendDpiChanged(form.Handle(), dpi, suggested);

  EXPECT_EQ(form.PixelsPerInch(), dpi);
  EXPECT_EQ(form.Font().height, -24);
  auto& button = form.Get<TButton>("Button1");
  EXPECT_EQ(button.BoundsRect(), (TRect{20, 20, 170, 70}));
  EXPECT_EQ(button.Font().height, -24);
  const RECT window = WindowRect(form.Handle());
  EXPECT_EQ(window.left, suggested.left);
  EXPECT_EQ(window.top, suggested.top);
  EXPECT_EQ(window.right, suggested.right);
  EXPECT_EQ(window.bottom, suggested.bottom);
  const RECT client = ClientRect(form.Handle());
  EXPECT_EQ(form.ClientWidth(), client.right) << "the form knows the client size it got";
  EXPECT_EQ(form.ClientHeight(), client.bottom);
  EXPECT_EQ(form.Left(), suggested.left);
  EXPECT_EQ(form.Top(), suggested.top);
}

// The cover was placed over the screen by the screen's metrics, in pixels: a new density
// scales what it holds but neither moves nor resizes it, whatever the system suggests.
TEST(Win32DpiTest, TheBorderlessCoverKeepsItsPlaceInPixels) {
  TDensityForm form(kCover);
  form.SetBounds(0, 0, 640, 480);
  SendDpiChanged(form.Handle(), form.PixelsPerInch() * 3 / 2, RECT{0, 0, 960, 720});

  EXPECT_EQ(form.Font().height, -18);
  EXPECT_EQ(form.BoundsRect(), (TRect{0, 0, 640, 480}));
  const RECT window = WindowRect(form.Handle());
  EXPECT_EQ(window.right - window.left, 640);
  EXPECT_EQ(window.bottom - window.top, 480);
  EXPECT_EQ(form.Get<TImage>("Image1").BoundsRect(), (TRect{0, 0, 640, 480}));
}

}  // namespace
}  // namespace forms
