// The display the program shows on, as it is where people meet it: none at all, one that
// cannot be reached, and one that ends under the running program (the desktop session is
// over). Judged by the exit status, what the program wrote to its terminal, the settings file
// it leaves and the files a crash leaves.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/FirstScreenCover.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/PrivateXServer.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/WindowActions.h"
#include "support/XConnection.h"

namespace forms::e2e {
namespace {

constexpr unsigned int kRightButton = 3;
const std::string kErrorTitle = "エラー";
const std::string kWhiteFile = "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n";

// Files a crash leaves behind (a core dump), in the program's folder or where it started.
::testing::AssertionResult NoCoreFile(const ProgramUnderTest& app) {
  for (const auto& folder : {app.folder(), app.working_folder()}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("core", 0) == 0) {
        return ::testing::AssertionFailure() << "left behind: " << entry.path();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// No display to start on: one line on stderr that names what is wrong, status 1.

struct NoDisplayCase {
  const char* name;
  // The DISPLAY value; none = unset. "{dead}" is a server that has just ended.
  std::optional<std::string> display;
  const char* named;             // what the line must name
  bool wayland_session = false;  // in a Wayland session (its socket and session type set)
  friend void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }
};

class NoDisplayTest : public DesktopTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithStatusOne) {
  std::optional<std::string> display = GetParam().display;
  std::string named = GetParam().named;
  if (display == "{dead}") {
    PrivateXServer ended;
    ended.End();
    display = ended.name();
    named = ended.name();
  }
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n";
  options.environment = {{"DISPLAY", display}};
  if (GetParam().wayland_session) {
    options.environment.push_back({"WAYLAND_DISPLAY", "wayland-0"});
    options.environment.push_back({"XDG_SESSION_TYPE", "wayland"});
  }
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running without a display\n" << app.Output();
  EXPECT_TRUE(status->exited && status->code == 1) << status->ToString() << "\n" << app.Output();
  const std::string error = app.ErrorOutput();
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not one line:\n" << error;
  EXPECT_NE(error.find(named), std::string::npos) << "does not name " << named << ":\n" << error;
  EXPECT_TRUE(NoCoreFile(app));
  EXPECT_EQ(ReadWholeFile(app.folder() / "orvanta.ini"), "[Window]\nColor=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"Unset", std::nullopt, "DISPLAY"},
                      NoDisplayCase{"Empty", "", "DISPLAY"},
                      NoDisplayCase{"DeadServer", "{dead}", ""},
                      NoDisplayCase{"NotADisplayName", "no display here", "no display here"},
                      // Where it would have to show on Wayland itself.
                      NoDisplayCase{"WaylandWithoutXWayland", std::nullopt, "XWayland", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A Wayland session: the program shows on its XWayland (played here by the test's X server;
// the compositor's socket names nothing), unless the user names another platform, which is
// then respected and nothing of the program goes to the X server.

class WaylandSessionTest : public DesktopTest {
 protected:
  static std::vector<EnvironmentChange> Session() {
    return {{"WAYLAND_DISPLAY", "orvanta-e2e-no-compositor"}, {"XDG_SESSION_TYPE", "wayland"}};
  }
};

TEST_F(WaylandSessionTest, ShowsOnXWaylandAndLeavesNothingOfItsStartOverTheCover) {
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n";
  options.environment = Session();
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover)) << app.Output();
  EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kWhite)));
  EXPECT_TRUE(
      PollUntil(Millis{5000}, [&] { return ScreenSizedOverrideRedirectWindows(X()).empty(); }))
      << "the starting cover is still over the cover\n"
      << DescribeWindows(X());
  app.Terminate();
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  EXPECT_EQ(app.ErrorOutput(), "");
}

TEST_F(WaylandSessionTest, APlatformTheUserNamesIsRespectedAndNothingShowsOnX) {
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n";
  options.environment = Session();
  options.environment.push_back({"QT_QPA_PLATFORM", "offscreen"});
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  // The start takes a tenth of this: a starting cover drawn on X would be there by then.
  EXPECT_FALSE(
      PollUntil(Millis{2000}, [&] { return !ScreenSizedOverrideRedirectWindows(X()).empty(); }))
      << "a starting cover shows on X\n"
      << DescribeWindows(X());
  Window window = 0;
  EXPECT_FALSE(app.WaitForMainWindow(&window, Millis{0})) << "the cover shows on X";
  ASSERT_TRUE(app.IsRunning()) << app.Output();
  app.Terminate();
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  EXPECT_NE(ReadWholeFile(app.folder() / "orvanta.ini").find("Color=1"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// The display ends under the running program, on an X server of the test's own: no crash,
// a failure status, and the settings saved as at a close when the program was running.

struct LostDisplayCase {
  const char* name;
  std::string settings;
  // Brings the program to the moment the display goes, on its own X connection.
  std::function<void(const XConnection&, ProgramUnderTest&)> before;
  // The settings file afterwards; the run's choices, or the old file when no save could run.
  std::string expected_file;
  friend void PrintTo(const LostDisplayCase& c, std::ostream* out) { *out << c.name; }
};

class LostDisplayTest : public DesktopTest,
                        public ::testing::WithParamInterface<LostDisplayCase> {};

TEST_P(LostDisplayTest, SavesWhatItCanAndEndsWithAFailureStatusWithoutCrashing) {
  PrivateXServer server;
  auto x = std::make_unique<XConnection>(server.name());
  LaunchOptions options;
  options.settings = GetParam().settings;
  options.environment = {{"DISPLAY", server.name()}};
  ProgramUnderTest app(*x, ORVANTA_PROGRAM, options);
  ASSERT_NO_FATAL_FAILURE(GetParam().before(*x, app));
  x.reset();  // the test's own connection goes first, or Xlib would end the test
  server.End();
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after its display ended\n" << app.Output();
  EXPECT_TRUE(status->exited && status->code != 0) << status->ToString() << "\n" << app.Output();
  EXPECT_TRUE(NoCoreFile(app));
  EXPECT_EQ(ReadWholeFile(app.folder() / "orvanta.ini"), GetParam().expected_file);
}

// All white from the menu: a choice of this run, which only the save can keep.
void ChooseWhite(const XConnection& x, ProgramUnderTest& app) {
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  const int width = x.ScreenWidth();
  const int height = x.ScreenHeight();
  ASSERT_TRUE(WaitForPixels(x, UniformPixels(width, height, kBlack)));
  MovePointer(x, {width / 4, height / 4});
  ClickButton(x, kRightButton);
  Rect menu;
  ASSERT_TRUE(WaitForPopup(x, cover, &menu));
  PressKey(x, XK_w);
  ASSERT_TRUE(WaitForPixels(x, UniformPixels(width, height, kWhite)));
}

void WaitForStartUpErrorBox(const XConnection&, ProgramUnderTest& app) {
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
}

const std::string kMissingPicture = "[Window]\nColor=3\nImageFile=/nowhere/missing.bmp\n";

INSTANTIATE_TEST_SUITE_P(
    Moments, LostDisplayTest,
    ::testing::Values(LostDisplayCase{"WhileRunning", "[Window]\r\nColor=0\r\n", ChooseWhite,
                                      kWhiteFile},
                      // The forms are not all made yet: there is nothing to save from.
                      LostDisplayCase{"DuringTheStartUpErrorBox", kMissingPicture,
                                      WaitForStartUpErrorBox, kMissingPicture}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms::e2e
