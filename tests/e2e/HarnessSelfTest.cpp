// Proves the end-to-end harness against a stand-in window whose behaviour is known, so a
// failing CoverTest points at the program rather than at the harness.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>

#include "support/DesktopSession.h"
#include "support/Input.h"
#include "support/PlainWindow.h"
#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/ScreenPixels.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

constexpr Rgb kFakeGrey{192, 192, 192};

class HarnessSelfTest : public DesktopTest {
 protected:
  // Returned as a temporary, so the object is built straight in the caller's variable and the
  // running process has one owner from the start.
  ProgramUnderTest Launch(const std::string& settings, const std::string& name = "orvanta") {
    LaunchOptions options;
    options.file_name = name;
    options.settings = settings;
    return ProgramUnderTest(X(), FAKE_COVER_PROGRAM, options);
  }
};

TEST_F(HarnessSelfTest, AWindowManagerAnnouncesItself) {
  const auto name = RunningWindowManager(X());
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
}

// One settings text and the colour the whole screen must then show; PrintTo makes a failure print
// the case's name instead of its raw bytes.
struct ColourCase {
  const char* name;
  const char* settings;
  Rgb colour;
  friend void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one HarnessSelfTest already has.
class HarnessColourTest : public HarnessSelfTest,
                          public ::testing::WithParamInterface<ColourCase> {};

TEST_P(HarnessColourTest, ReadsTheColourTheWindowShows) {
  auto app = Launch(GetParam().settings);
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), GetParam().colour)));
  const auto geometry = RootGeometry(X(), cover);
  ASSERT_TRUE(geometry.has_value());
  // The outer parentheses keep the commas inside the braces from being read as extra macro
  // arguments.
  EXPECT_EQ(geometry->ToString(), (Rect{0, 0, Width(), Height()}.ToString()));
  const auto states = WindowStates(X(), cover);
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
}

INSTANTIATE_TEST_SUITE_P(Modes, HarnessColourTest,
                         ::testing::Values(ColourCase{"Black", "Color=0\n", kBlack},
                                           ColourCase{"White", "Color=1\n", kWhite},
                                           ColourCase{"Grey", "Color=2\n", kFakeGrey}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HarnessSelfTest, ReportsPixelsThatDiffer) {
  auto app = Launch("Color=1\n");
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  // White must be on screen first, so that the mismatch below is between black and a known colour,
  // not an unpainted window.
  ASSERT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kWhite)));
  // The pixel stays white, so this wait is bound to fail; 100 ms keeps it short.
  const auto result = WaitForPixels(X(), {{{5, 5}, kBlack, "probe"}}, 0, Millis{100});
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("saw rgb(255,255,255)"), std::string::npos)
      << result.message();
}

TEST_F(HarnessSelfTest, TellsAnEmptyPointerFromAVisibleOne) {
  auto hidden = Launch("Color=0\nProtect=mouse\n");
  Window cover = 0;
  ASSERT_TRUE(hidden.WaitForMainWindow(&cover));
  ASSERT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kBlack)));
  EXPECT_TRUE(WaitForCursorVisibility(X(), {Width() / 3, Height() / 3}, false));
  // A zero wait asks whether the process is still alive, so the hidden pointer was seen with its
  // window still up.
  ASSERT_TRUE(hidden.WaitForExit(Millis{0}) == std::nullopt);
  hidden.Terminate();
  // The first program has to be gone before the second starts, or two covers would compete for the
  // same screen and pointer.
  ASSERT_TRUE(hidden.WaitForExit().has_value());

  auto shown = Launch("Color=1\n");
  ASSERT_TRUE(shown.WaitForMainWindow(&cover));
  ASSERT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kWhite)));
  EXPECT_TRUE(WaitForCursorVisibility(X(), {Width() / 3, Height() / 3}, true));
}

TEST_F(HarnessSelfTest, FindsADialogByTitleAndDismissesItWithEnter) {
  auto app = Launch("Color=1\nDialog=1\n");
  Window dialog = 0;
  ASSERT_TRUE(app.WaitForWindowTitled("エラー", &dialog));
  // PressKey names no window, so the dialog needs the focus before Enter is sent.
  ASSERT_TRUE(ActivateWindow(X(), dialog));
  PressKey(X(), XK_Return);
  EXPECT_TRUE(app.WaitUntilNoWindowTitled("エラー"));
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kWhite)));
  // Enter must close the dialog alone, not the program with it.
  EXPECT_TRUE(app.IsRunning());
}

TEST_F(HarnessSelfTest, SeesStackingOrderAndWhatIsOnTop) {
  // Two ordinary windows: the one activated last must read as on top, by order and by pixels.
  PlainWindow lower(X(), {100, 100, 300, 200}, kRed, "lower");
  ASSERT_TRUE(lower.WaitUntilManaged());
  PlainWindow upper(X(), {150, 150, 300, 200}, kBlue, "upper");
  ASSERT_TRUE(upper.WaitUntilManaged());
  ASSERT_TRUE(ActivateWindow(X(), upper.id()));
  EXPECT_GT(StackingIndex(X(), upper.id()), StackingIndex(X(), lower.id()));
  // The windows span x 100-399, y 100-299 and x 150-449, y 150-349, so (300, 250) lies in both and
  // blue shows only if the upper one is in front.
  EXPECT_TRUE(WaitForPixels(X(), {{{300, 250}, kBlue, "overlap"}}));

  // The stay-on-top stand-in stays above an ordinary window even when that one is activated.
  auto app = Launch("Color=1\n");
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  ASSERT_TRUE(ActivateWindow(X(), lower.id()));
  EXPECT_GT(StackingIndex(X(), cover), StackingIndex(X(), lower.id()));
  // (200, 200) is inside both plain windows, so red or blue would show here if either stood above
  // the cover.
  EXPECT_TRUE(WaitForPixels(X(), {{{200, 200}, kWhite, "where the ordinary window is"}}));
}

struct ExitCase {
  const char* name;
  // Gets everything a way of ending may need: the connection and window for a request through X,
  // the program for a signal.
  std::function<void(const XConnection&, ProgramUnderTest&, Window)> ask;
  friend void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }
};

class HarnessExitTest : public HarnessSelfTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(HarnessExitTest, SeesTheProgramEndWithStatusZero) {
  auto app = Launch("Color=0\n");
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  GetParam().ask(X(), app, cover);
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HarnessExitTest,
    ::testing::Values(ExitCase{"CloseViaWindowManager",
                               [](const XConnection& x, ProgramUnderTest&, Window w) {
                                 RequestCloseViaWindowManager(x, w);
                               }},
                      ExitCase{"DeleteWindow", [](const XConnection& x, ProgramUnderTest&,
                                                  Window w) { SendDeleteWindow(x, w); }},
                      ExitCase{"Sigterm", [](const XConnection&, ProgramUnderTest& app,
                                             Window) { app.Terminate(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HarnessSelfTest, RunsTheCopyFromItsOwnFolderUnderAnyName) {
  LaunchOptions options;
  options.file_name = "cover-tool";
  options.settings = "Color=1\n";
  // The two files disagree on purpose: white means the settings beside the program were read, grey
  // would mean those of the folder it was started in.
  options.working_folder_files = {{"orvanta.ini", "Color=2\n"}};
  ProgramUnderTest app(X(), FAKE_COVER_PROGRAM, options);
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover));
  EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kWhite)));
}

TEST_F(HarnessSelfTest, ReportsAProgramThatEndsBeforeShowingAWindow) {
  LaunchOptions options;
  // This command exits with status 0 at once and opens no window, so the message must report the
  // exit, not merely that no window came.
  ProgramUnderTest app(X(), "/bin/true", options);
  Window window = 0;
  const auto result = app.WaitForMainWindow(&window);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("ended (exit status 0)"), std::string::npos)
      << result.message();
}

TEST_F(HarnessSelfTest, LearnsTheButtonFaceFromQt) {
  // Any real style paints buttons lighter than black and darker than white; a colour of
  // 0,0,0 would mean the palette was never read.
  const Rgb face = QtButtonFace();
  // Elsewhere this colour tells a dialog from the white cover behind it, which a white face could
  // not do.
  EXPECT_NE(face, kBlack);
  EXPECT_NE(face, kWhite);
}

}  // namespace
}  // namespace forms::e2e
