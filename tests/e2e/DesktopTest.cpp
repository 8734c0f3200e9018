// The cover under the desktops users run, each started for its case on the test display: the
// white cover over the whole screen (panels and task bars included), a window opened later
// below it, its menu, settings dialog and message box above it, and its end on the close
// request.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/Input.h"
#include "support/PlainWindow.h"
#include "support/PopupMenus.h"
#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/ScreenPixels.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

const std::string kSettingsTitle = "Orvantaの設定";
const std::string kWarningTitle = "警告";
constexpr unsigned int kRightButton = 3;

// Each runs until it is stopped, in a folder of its own as $HOME; those that need a session
// bus get a private one.
const DesktopSpec kDesktops[] = {
    {"Openbox", "exec openbox --sm-disable", false,
     "Openbox keeps the minimise button whatever a program's hints ask"},
    {"Xfwm4WithXfcePanel",
     "exec dbus-run-session -- sh -c "
     "'xfwm4 --compositor=off --sm-client-disable & exec xfce4-panel --sm-client-disable'",
     true},
    {"IceWM", "exec icewm", true},
    {"Fluxbox", "exec fluxbox", true},
    {"Mutter", "exec dbus-run-session -- mutter --x11"},
};

class CoverOnDesktopTest : public ::testing::TestWithParam<DesktopSpec> {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to test on";
    x_ = std::make_unique<XConnection>();
    desktop_ = std::make_unique<TestDesktop>(*x_, GetParam());
    MovePointer(*x_, Point{x_->ScreenWidth() - 1, x_->ScreenHeight() - 1});
  }

  const XConnection& X() const { return *x_; }

  // What the window manager offers on a fixed-size dialog's border: close, and no maximise;
  // minimise only where the window manager keeps that on every window whatever the program
  // asks. (Resizing is left to the size hints: IceWM lists it for windows whose hints fix
  // their size.)
  void ExpectDialogBorderOffersCloseOnly(const std::vector<std::string>& actions) const {
    const auto offers = [&](const char* action) {
      return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    std::string listed;
    for (const std::string& action : actions) listed += action + " ";
    EXPECT_TRUE(offers("_NET_WM_ACTION_CLOSE")) << listed;
    for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
      EXPECT_FALSE(offers(refused)) << refused << " among " << listed;
    }
    EXPECT_EQ(offers("_NET_WM_ACTION_MINIMIZE"), GetParam().minimise_kept != nullptr) << listed;
  }
  Rect Screen() const { return {0, 0, x_->ScreenWidth(), x_->ScreenHeight()}; }

  std::unique_ptr<XConnection> x_;
  std::unique_ptr<TestDesktop> desktop_;
};

TEST_P(CoverOnDesktopTest, CoversTheScreenKeepsLaterWindowsBelowAndItsOwnAbove) {
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n";
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover)) << app.Output();

  // The whole screen, the panel's strip included.
  if (const auto& strip = desktop_->PanelStrip()) {
    EXPECT_TRUE(WaitForAreaShowing(X(), *strip, kWhite)) << "the panel's strip is not covered";
  }
  EXPECT_TRUE(WaitForAreaShowing(X(), Screen(), kWhite));
  EXPECT_EQ(RootGeometry(X(), cover).value_or(Rect{}).ToString(), Screen().ToString());
  SaveScreenshotIfAsked(std::string("desktop-") + GetParam().name);

  // Its menu and its settings dialog come above it.
  MovePointer(X(), Point{Screen().width / 3, Screen().height / 4});
  ClickButton(X(), kRightButton);
  Rect menu;
  ASSERT_TRUE(WaitForPopup(X(), cover, &menu));
  EXPECT_TRUE(PollUntil(kWindowTimeout, [&] {
    return PixelAt(X(), {menu.x, menu.y}) != kWhite;
  })) << "the menu's window is there but the cover shows at its corner";
  PressKey(X(), XK_c);  // 設定(&C)
  Window dialog = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kSettingsTitle, &dialog));
  const Rect client = RootGeometry(X(), dialog).value_or(Rect{});
  EXPECT_TRUE(WaitForPixels(
      X(), {{{client.x + 4, client.y + client.height - 4}, QtButtonFace(), "the dialog's face"},
            {{Screen().width - 2, Screen().height / 2}, kWhite, "the cover beside it"}}))
      << "the settings dialog is not above the cover";
  SaveScreenshotIfAsked(std::string("desktop-") + GetParam().name + "-settings");
  ExpectDialogBorderOffersCloseOnly(AtomNames(X(), dialog, "_NET_WM_ALLOWED_ACTIONS"));

  // And a message box: OK with the picture entry and no picture warns.
  ASSERT_TRUE(ActivateWindow(X(), dialog));
  PressKey(X(), XK_End);     // the focus starts on the display-mode list: its last entry
  PressKey(X(), XK_Return);  // OK, the default button
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kWarningTitle, &box));
  const Rect face = RootGeometry(X(), box).value_or(Rect{});
  EXPECT_TRUE(WaitForPixels(
      X(), {{{face.x + 2, face.y + face.height - 2}, QtButtonFace(), "the box's face"}}))
      << "the message box is not above the cover";
  ASSERT_TRUE(ActivateWindow(X(), box));
  PressKey(X(), XK_Return);
  EXPECT_TRUE(app.WaitUntilNoWindowTitled(kWarningTitle));
  RequestCloseViaWindowManager(X(), dialog);  // its title bar's close button hides it
  EXPECT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));

  // A window another program opens later stays below it, even where it takes the focus.
  const Rect where{Screen().width / 8, Screen().height / 8, 400, 300};
  PlainWindow later(X(), where, kRed, "a window opened later");
  ASSERT_TRUE(later.WaitUntilManaged());
  ActivateWindow(X(), later.id());  // the focus, where the window manager grants it
  EXPECT_TRUE(WaitForAreaShowing(X(), where, kWhite)) << "a later window shows over the cover\n"
                                                      << DescribeWindows(X());
  SaveScreenshotIfAsked(std::string("desktop-") + GetParam().name + "-later-window");

  // A close request through the window manager ends it, and the settings are saved.
  RequestCloseViaWindowManager(X(), cover);
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after the close request";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString();
  EXPECT_NE(ReadWholeFile(app.folder() / "orvanta.ini").find("Color=1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CoverOnDesktopTest, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopSpec>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace forms::e2e
