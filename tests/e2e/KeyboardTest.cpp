// The menu and the dialogs driven by the keyboard alone: access keys, Tab, Enter and Esc, the
// only way a test reaches them under Wine, where the test's clicks are lost once a menu has
// clipped the pointer. Judged by the screen, the windows, the exit status and the INI file.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ClientBarrier.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/ProgramTest.h"
#include "support/QuadrantPicture.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/TextEntry.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"
#include "support/WinePrefix.h"

namespace forms::e2e {
namespace {

const std::string kBlackShiftFile =
    "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";
const std::string kWhiteShiftFile =
    "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";

class KeyboardTest : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;

  // A place on the cover clear of a menu at the origin and of a centred dialog.
  static Point LowerRight() { return {Width() * 7 / 8, Height() * 7 / 8}; }

  // Waits for the black cover and opens the settings dialog from its menu, with the keyboard
  // in the dialog.
  void OpenSettingsDialog(ProgramUnderTest& app, Window* cover, Window* dialog) const {
    *cover = ExpectCover(app);
    ASSERT_NE(*cover, 0u);
    ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(*cover, XK_c));
    ASSERT_TRUE(app.WaitForWindowTitled(kSettingsTitle, dialog));
    ASSERT_TRUE(ActivateWindow(X(), *dialog));
  }

  // From the display-mode list, which has the focus, two stops on to the browse button, which
  // opens the system's file-open dialog; that dialog then has the keyboard.
  void Browse(ProgramUnderTest& app, Window* open) const {
    PressKey(X(), XK_Tab);
    PressKey(X(), XK_Tab);
    PressKey(X(), XK_space);
    ASSERT_TRUE(app.WaitForWindowTitled(Program().OpenDialogTitle(), open));
    ASSERT_TRUE(ActivateWindow(X(), *open));
    ASSERT_TRUE(WaitForClientToCatchUp(X(), *open));
  }
};

class KeyboardFlowTest : public ProgramParamTest<KeyboardTest> {};

// The menu under "shift" protection, from the keyboard: closed until Shift, then its items.

TEST_P(KeyboardFlowTest, MenuOpensOnlyAfterShiftAndItsItemsWorkByAccessKey) {
  auto app = Launch(kBlackShiftFile);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
  ASSERT_TRUE(ActivateWindow(X(), cover));
  MovePointer(X(), {Width() / 3, Height() / 3});  // an entry keeps the menu shut under "shift"

  PressKey(X(), XK_Menu);
  // Wine answers pings on the thread that runs the program's message loop, and type-ahead
  // into a menu that is still opening is lost there, so the test waits for the program to
  // catch up instead of relying on the order of its input: after three pings a menu the key
  // opened is mapped.
  ASSERT_TRUE(WaitForClientToCatchUp(X(), cover));
  EXPECT_TRUE(ViewablePopupsOf(X(), cover).empty()) << "the Menu key opened the menu before Shift";
  // A probe key W as well: a menu open by now would take it and turn the cover white.
  PressKey(X(), XK_w);
  ASSERT_NO_FATAL_FAILURE(OpenMenu(cover));
  EXPECT_TRUE(
      WaitForPixels(X(), {{LowerRight(), kBlack, "lower right of the cover"}}, 0, Millis{0}))
      << "the probe key chose an item: the Menu key opened the menu before Shift";
  Screenshot("menu");

  PressKey(X(), XK_w);
  ASSERT_TRUE(WaitUntilNoPopup(X(), cover));
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  Screenshot("white");

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), kWhiteShiftFile);
}

// The settings dialog from the menu, driven by keys: the display-mode list has the focus
// when it opens, Down picks white, Enter is OK and Esc is Cancel.

struct DialogCase {
  const char* name;
  KeySym key;
  Rgb cover_after;
  std::string saved;
  Runs runs;
};

class KeyboardDialogTest : public ProgramCaseTest<KeyboardTest, DialogCase> {};

TEST_P(KeyboardDialogTest, AppliesOnEnterAndDropsTheChangeOnEscape) {
  auto app = Launch(kBlackShiftFile);
  Window cover = 0, dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsDialog(app, &cover, &dialog));
  PressKey(X(), XK_Down);
  Screenshot("dialog");
  PressKey(X(), Param().key);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(Param().cover_after)));
  Screenshot("after");

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), Param().saved);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardDialogTest,
                         ::testing::ValuesIn(OnPrograms<DialogCase>(
                             {{"EnterIsOk", XK_Return, kWhite, kWhiteShiftFile, Runs::kEverywhere},
                              {"EscapeIsCancel", XK_Escape, kBlack, kBlackShiftFile,
                               Runs::kEverywhere}})),
                         ProgramCaseName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeyboardDialogTest);

// ---------------------------------------------------------------------------------------
// A picture chosen as a user chooses one: the settings dialog's list, its browse button and
// the system's file-open dialog, all by keyboard; OK shows it and the exit saves it.

TEST_P(KeyboardFlowTest, PictureChosenThroughTheOpenDialogCoversTheScreenAndIsSaved) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("photo.bmp", QuadrantBmp());
  const std::string picture = Program().NativePath(pictures.path() / "photo.bmp");
  auto app = Launch(kBlackShiftFile);
  Window cover = 0, dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsDialog(app, &cover, &dialog));
  // The list's fourth entry shows a picture and enables the path and the browse button.
  for (int i = 0; i < 3; ++i) PressKey(X(), XK_Down);
  Window open = 0;
  ASSERT_NO_FATAL_FAILURE(Browse(app, &open));
  TypeText(X(), picture);
  Screenshot("open");
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(Program().OpenDialogTitle()));

  ASSERT_TRUE(ActivateWindow(X(), dialog));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), dialog));
  Screenshot("chosen");
  // Back from the browse button to the path field, where Enter is the dialog's OK (on the
  // focused browse button Enter would browse again).
  PressKeyHolding(X(), XK_Shift_L, XK_Tab);
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  EXPECT_TRUE(WaitForPixels(X(), StretchedQuadrants(Width(), Height())));
  ExpectNoErrorBox(app);

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)),
            "[Window]\r\nColor=3\r\nImageFile=" + picture + "\r\n[Protect]\r\nProtect=shift\r\n");
}

// ---------------------------------------------------------------------------------------
// The about dialog: over the top-most cover, centred, without stopping the cover; Enter is OK.

TEST_P(KeyboardFlowTest, AboutDialogShowsOverTheCoverAndClosesOnEnter) {
  auto app = Launch(kBlackShiftFile);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_a));
  Window about = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kAboutTitle, &about));
  const auto bounds = RootGeometry(X(), about);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->width, 290) << bounds->ToString();
  EXPECT_EQ(bounds->height, 142) << bounds->ToString();
  // Centred with its frame: the client area sits at most a title bar below the centre.
  const int dx = bounds->x + bounds->width / 2 - Width() / 2;
  const int dy = bounds->y + bounds->height / 2 - Height() / 2;
  EXPECT_LE(std::abs(dx), 4) << bounds->ToString();
  EXPECT_GE(dy, -4) << bounds->ToString();
  EXPECT_LE(dy, 40) << bounds->ToString();
  // Seen on the screen above the cover: its face near the lower left corner of its client.
  EXPECT_TRUE(WaitForPixels(
      X(), {{{bounds->x + 6, bounds->y + bounds->height - 6}, ButtonFace(), "about dialog face"}}));
  Screenshot("about");

  ASSERT_TRUE(ActivateWindow(X(), about));
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kAboutTitle));
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
  ASSERT_TRUE(app.IsRunning());

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
}

// ---------------------------------------------------------------------------------------
// Scaled displays: laid out at 96 pixels per inch, the dialogs come out 1.5 and 2 times as
// large on a display of 144 and 192, while the cover still covers exactly the screen.

struct DensityCase {
  const char* name;
  int dpi;
  double scale;
  Runs runs;
};

// Wine's pixel density is set in its prefix, before the program starts.
class KeyboardDensityTest : public ProgramCaseTest<KeyboardTest, DensityCase> {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(SetLogPixels(Param().dpi));
  }
  // The prefix is shared: the other tests run at 96.
  void TearDown() override {
    EXPECT_TRUE(SetLogPixels(96));
    KeyboardTest::TearDown();
  }

  // The client area of `window` is the size laid out at 96 times the display's scale, give or
  // take the pixels the edges' rounding moves.
  void ExpectScaledClient(Window window, int width, int height) const {
    const auto bounds = RootGeometry(X(), window);
    ASSERT_TRUE(bounds.has_value());
    const double scale = Param().scale;
    EXPECT_NEAR(bounds->width, width * scale, 3) << bounds->ToString();
    EXPECT_NEAR(bounds->height, height * scale, 3) << bounds->ToString();
  }
};

TEST_P(KeyboardDensityTest, DialogsGrowWithTheDisplayAndTheSystemsBoxesShow) {
  auto app = Launch(kBlackShiftFile);
  Window cover = 0, dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsDialog(app, &cover, &dialog));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), dialog));
  ASSERT_NO_FATAL_FAILURE(ExpectScaledClient(dialog, 476, 314));
  Screenshot("settings");

  // The system's boxes scale themselves: the warning of a picture mode without a file, and
  // the file-open dialog of the browse button.
  for (int i = 0; i < 3; ++i) PressKey(X(), XK_Down);
  PressKey(X(), XK_Return);
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kWarningTitle));
  ASSERT_TRUE(ActivateWindow(X(), dialog));
  Window open = 0;
  ASSERT_NO_FATAL_FAILURE(Browse(app, &open));
  Screenshot("open");
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(Program().OpenDialogTitle()));
  ASSERT_TRUE(ActivateWindow(X(), dialog));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_a));
  Window about = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kAboutTitle, &about));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), about));
  ASSERT_NO_FATAL_FAILURE(ExpectScaledClient(about, 290, 142));
  Screenshot("about");
  ASSERT_TRUE(ActivateWindow(X(), about));
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kAboutTitle));

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), kBlackShiftFile);
}

INSTANTIATE_TEST_SUITE_P(Displays, KeyboardDensityTest,
                         ::testing::ValuesIn(OnPrograms<DensityCase>({
                             {"At96", 96, 1.0, Runs::kUnderWine},
                             {"At144", 144, 1.5, Runs::kUnderWine},
                             {"At192", 192, 2.0, Runs::kUnderWine},
                         })),
                         ProgramCaseName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeyboardDensityTest);

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardFlowTest,
                         ::testing::ValuesIn(ProgramsFor(Runs::kEverywhere)), ProgramName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeyboardFlowTest);

}  // namespace
}  // namespace forms::e2e
