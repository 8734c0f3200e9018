// The cover on Wayland desktops, each compositor started headless for its case as a user's
// session is (XDG_SESSION_TYPE=wayland, the compositor's socket, XWayland's DISPLAY): the
// program shows through XWayland, covers the whole output in the compositor's own picture of
// it, keeps windows opened later below it (a Wayland one and an X11 one), shows its menu,
// settings dialog and message box above it, the dialog centred, hides the pointer in the
// strongest protection, and ends on the compositor's close request with its settings saved.
// The input goes through XWayland's XTest extension, which reaches the X11 windows.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/TempFolder.h"
#include "support/WaylandSession.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

const std::string kSettingsTitle = "Orvantaの設定";
const std::string kWarningTitle = "警告";
constexpr unsigned int kRightButton = 3;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// How far a centred dialog's client area may lie from the output's centre: its frame and
// title bar move it by that much at most.
constexpr int kCentreTolerance = 40;

const WaylandSpec kCompositors[] = {
    {"Sway", Compositor::kSway},
    {"KWin", Compositor::kKWin},
    {"KWinWithoutDecorations", Compositor::kKWin, true},
    {"Mutter", Compositor::kMutter},
    // Headless, Weston has no seat to take input: the cover and the later windows only.
    {"Weston", Compositor::kWeston},
};

// Polls the compositor's pictures of the output until `shows` holds for one; the last
// picture taken goes to `last`.
::testing::AssertionResult WaitForOutput(const WaylandSession& session,
                                         const std::function<bool(const OutputPicture&)>& shows,
                                         const char* what, OutputPicture* last = nullptr) {
  OutputPicture picture;
  std::string error;
  const bool seen = PollUntil(kWindowTimeout, [&] {
    picture = session.Screenshot(&error);
    return !picture.Empty() && shows(picture);
  });
  if (last) *last = picture;
  if (seen) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << (error.empty() ? "" : ": " + error);
}

void SavePictureIfAsked(const OutputPicture& picture, const std::string& name) {
  const char* folder = std::getenv("ORVANTA_E2E_SCREENSHOTS");
  if (!folder || !*folder || picture.Empty()) return;
  picture.Save(std::string(folder) + "/" + name + ".png");
}

// A window another program opens later: a Wayland one or an X11 one, by `platform`.
class LaterWindow {
 public:
  LaterWindow(const WaylandSession& session, const char* platform, const char* title) {
    std::vector<EnvironmentChange> environment = session.Environment();
    environment.push_back({"QT_QPA_PLATFORM", platform});
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{LATER_WINDOW_PROGRAM, title},
                                              folder_.path(), folder_.path() / "stdout.txt",
                                              folder_.path() / "stderr.txt", environment);
  }
  ::testing::AssertionResult WaitUntilShown() {
    if (PollUntil(kWindowTimeout,
                  [&] {
                    return ReadWholeFile(folder_.path() / "stdout.txt").find("exposed") !=
                               std::string::npos ||
                           !process_->IsRunning();
                  }) &&
        process_->IsRunning()) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the later window was not shown: " << ReadWholeFile(folder_.path() / "stderr.txt");
  }

 private:
  TempFolder folder_{"orvanta-e2e-later"};
  std::unique_ptr<ChildProcess> process_;
};

class CoverOnWaylandTest : public ::testing::TestWithParam<WaylandSpec> {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "DISPLAY is not set: the suite runs under its X server";
  }
};

TEST_P(CoverOnWaylandTest, CoversTheOutputKeepsLaterWindowsBelowAndItsOwnAbove) {
  WaylandSession session(GetParam(), kWidth, kHeight);
  const XConnection x(session.XDisplay());
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n[Protect]\nProtect=mouse\n";
  options.environment = session.Environment();
  ProgramUnderTest app(x, ORVANTA_PROGRAM, options);
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover)) << app.Output() << session.Log();
  const Rect output{0, 0, kWidth, kHeight};
  const std::string name = std::string("wayland-") + GetParam().name;

  // The whole output, in the compositor's own picture of it.
  OutputPicture picture;
  EXPECT_TRUE(WaitForOutput(
      session,
      [&](const OutputPicture& shot) { return ShareNotShowing(shot, output, kWhite) == 0; },
      "the output is not all white", &picture))
      << ShareNotShowing(picture, output, kWhite) * 100 << " % of it shows something else";
  SavePictureIfAsked(picture, name);

  if (session.TakesInput()) {
    // The strongest protection hides the pointer over it.
    EXPECT_TRUE(WaitForCursorVisibility(x, {kWidth / 2, kHeight / 2}, false));

    // Its menu (after Shift) and its settings dialog come above it.
    MovePointer(x, {kWidth / 3, kHeight / 4});
    PressKey(x, XK_Shift_L);
    ClickButton(x, kRightButton);
    Rect menu;
    ASSERT_TRUE(WaitForPopup(x, cover, &menu));
    EXPECT_TRUE(WaitForOutput(
        session, [&](const OutputPicture& shot) { return shot.At(menu.x, menu.y) != kWhite; },
        "the menu's window is there but the cover shows at its corner"));
    PressKey(x, XK_c);  // 設定(&C)
    Window dialog = 0;
    ASSERT_TRUE(app.WaitForWindowTitled(kSettingsTitle, &dialog));
    // Centred on the output, once the compositor has framed and placed it.
    Rect client;
    const auto centred = [&] {
      client = RootGeometry(x, dialog).value_or(Rect{});
      return std::abs(client.x + client.width / 2 - kWidth / 2) <= kCentreTolerance &&
             std::abs(client.y + client.height / 2 - kHeight / 2) <= kCentreTolerance;
    };
    EXPECT_TRUE(PollUntil(kWindowTimeout, centred))
        << "the settings dialog is not centred: " << client.ToString() << app.Output();
    const Point face{client.x + 4, client.y + client.height - 4};
    EXPECT_TRUE(WaitForOutput(
        session,
        [&](const OutputPicture& shot) {
          return shot.At(face.x, face.y) == QtButtonFace() &&
                 shot.At(kWidth - 2, kHeight / 2) == kWhite;
        },
        "the settings dialog is not above the cover", &picture));
    SavePictureIfAsked(picture, name + "-settings");

    // And a message box: OK with the picture entry and no picture warns.
    ASSERT_TRUE(session.Activate(x, dialog));
    PressKey(x, XK_End);     // the focus starts on the display-mode list: its last entry
    PressKey(x, XK_Return);  // OK, the default button
    Window box = 0;
    ASSERT_TRUE(app.WaitForWindowTitled(kWarningTitle, &box));
    // Read again at each look: the compositor may place the box after it shows.
    EXPECT_TRUE(WaitForOutput(
        session,
        [&](const OutputPicture& shot) {
          const Rect face = RootGeometry(x, box).value_or(Rect{});
          return shot.At(face.x + 2, face.y + face.height - 2) == QtButtonFace();
        },
        "the message box is not above the cover"));
    ASSERT_TRUE(session.Activate(x, box));
    PressKey(x, XK_Return);
    EXPECT_TRUE(app.WaitUntilNoWindowTitled(kWarningTitle));
    ASSERT_TRUE(session.Activate(x, dialog));
    PressKey(x, XK_Escape);  // キャンセル
    EXPECT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  }

  // Windows other programs open later stay below it: a Wayland one and an X11 one.
  LaterWindow wayland(session, "wayland", "a Wayland window opened later");
  LaterWindow x11(session, "xcb", "an X11 window opened later");
  EXPECT_TRUE(wayland.WaitUntilShown());
  EXPECT_TRUE(x11.WaitUntilShown());
  EXPECT_TRUE(WaitForOutput(
      session,
      [&](const OutputPicture& shot) { return ShareNotShowing(shot, output, kWhite) == 0; },
      "a later window shows over the cover", &picture))
      << ShareNotShowing(picture, output, kWhite) * 100 << " % of the output is not the cover";
  SavePictureIfAsked(picture, name + "-later-windows");

  // The compositor's close request ends it, and the settings are saved. Without input
  // there is no user to ask for it: the session's end stands in (SIGTERM).
  if (session.TakesInput()) {
    session.RequestClose(x, cover, static_cast<unsigned long>(app.pid()));
  } else {
    app.Terminate();
  }
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after the close request";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString();
  const std::string saved = ReadWholeFile(app.folder() / "orvanta.ini");
  EXPECT_NE(saved.find("Color=1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Protect=mouse"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Compositors, CoverOnWaylandTest, ::testing::ValuesIn(kCompositors),
                         [](const ::testing::TestParamInfo<WaylandSpec>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace forms::e2e
