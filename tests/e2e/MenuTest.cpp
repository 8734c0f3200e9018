// The cover's context menu as a user meets it: when the exit protection lets it open, where it
// opens, what its items do, the about window it shows and the pointer drawn over it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ClientBarrier.h"
#include "support/Input.h"
#include "support/OverlayWindow.h"
#include "support/PopupMenus.h"
#include "support/ProgramTest.h"
#include "support/QtReference.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/TestBmp.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

constexpr int kAboutWidth = 290;  // client area
constexpr int kAboutHeight = 142;
constexpr Rect kOkButton{97, 109, 96, 25};  // in the about window's client area
constexpr unsigned int kRightButton = 3;
constexpr unsigned int kLeftButton = 1;
constexpr int kPictureSize = 32;
constexpr Rgb kOverlayColour{255, 0, 255};  // in no display mode and no quadrant of the picture

enum class Shows { kBlack, kWhite, kButtonFace, kPicture };

const char* Name(Shows shows) {
  switch (shows) {
    case Shows::kBlack:
      return "Black";
    case Shows::kWhite:
      return "White";
    case Shows::kButtonFace:
      return "ButtonFace";
    case Shows::kPicture:
      return "Picture";
  }
  return "";
}
void PrintTo(Shows shows, std::ostream* out) { *out << Name(shows); }

const char* ColourSettings(Shows shows) {
  switch (shows) {
    case Shows::kBlack:
      return "[Window]\nColor=0\n";
    case Shows::kWhite:
      return "[Window]\nColor=1\n";
    case Shows::kButtonFace:
      return "[Window]\nColor=2\n";
    case Shows::kPicture:
      return "[Window]\nColor=3\nImageFile={picture}\n";
  }
  return "";
}

class MenuTest : public ProgramTest {
 protected:
  // Starts the program showing `shows` under `protect`, gives the cover the keyboard and puts
  // the test's overlay above it, with the pointer resting on the overlay: outside the cover.
  void Start(Shows shows, const char* protect) {
    shows_ = shows;
    std::string settings = ColourSettings(shows);
    const auto picture =
        pictures_.WriteFile("photo.bmp", MakeBmp24(kPictureSize, kPictureSize, [](int x, int y) {
                              return QuadrantColour(x, y, kPictureSize, kPictureSize);
                            }));
    if (const auto at = settings.find("{picture}"); at != std::string::npos) {
      settings.replace(at, 9, picture.string());
    }
    LaunchOptions options;
    options.settings = settings + "[Protect]\nProtect=" + protect + "\n";
    app_ = std::make_unique<ProgramUnderTest>(X(), Program().file(), options);
    ASSERT_TRUE(app_->WaitForMainWindow(&cover_));
    ASSERT_TRUE(WaitForPixels(X(), Showing(shows)));
    ASSERT_TRUE(ActivateWindow(X(), cover_));
    overlay_ = std::make_unique<OverlayWindow>(X(), Rect{Width() - 48, Height() - 48, 40, 40},
                                               kOverlayColour);
    ASSERT_TRUE(overlay_->WaitUntilOnTop());
    MovePointer(X(), overlay_->Centre());
  }

  // A real pointer entry into the cover: from the overlay (a different window) to `at`. The
  // pointer rests on the overlay until the program has seen it leave, as a hand would: Qt
  // drops a leave and an enter of the same window that it finds queued together.
  ::testing::AssertionResult EnterCoverAt(Point at) {
    MovePointer(X(), overlay_->Centre());
    if (auto caught_up = WaitForClientToCatchUp(X(), cover_); !caught_up) return caught_up;
    MovePointer(X(), at);
    return ::testing::AssertionSuccess();
  }

  // The colour the cover shows at `at` in the starting display mode.
  Rgb CoverColourAt(Point at) const {
    if (shows_ != Shows::kPicture) return Untouched(shows_).colour;
    return QuadrantColour(at.x * kPictureSize / Width(), at.y * kPictureSize / Height(),
                          kPictureSize, kPictureSize);
  }

  // A place on the cover well away from the menu at the origin, the click point and the
  // overlay, and the colour the starting display mode gives it.
  ExpectedPixel Untouched(Shows shows) const {
    const Point at{Width() * 3 / 4, Height() * 3 / 4};
    switch (shows) {
      case Shows::kBlack:
        return {at, kBlack, "lower right of the cover"};
      case Shows::kWhite:
        return {at, kWhite, "lower right of the cover"};
      case Shows::kButtonFace:
        return {at, QtButtonFace(), "lower right of the cover"};
      case Shows::kPicture:
        return {at, kYellow, "lower right quadrant of the picture"};
    }
    return {};
  }

  // Enough points to tell the modes apart, none where the menu or overlay may lie.
  std::vector<ExpectedPixel> Showing(Shows shows) const {
    if (shows == Shows::kPicture) {
      return {{{Width() / 4, Height() / 4}, kRed, "upper left quadrant"},
              {{Width() * 3 / 4, Height() / 4}, kGreen, "upper right quadrant"},
              {{Width() / 4, Height() * 3 / 4}, kBlue, "lower left quadrant"},
              Untouched(shows)};
    }
    const Rgb colour = Untouched(shows).colour;
    return {{{Width() / 4, Height() / 4}, colour, "upper left of the cover"},
            {{Width() * 3 / 4, Height() / 4}, colour, "upper right of the cover"},
            {{Width() / 4, Height() * 3 / 4}, colour, "lower left of the cover"},
            Untouched(shows)};
  }

  // Waits for the menu and checks it is drawn where it was asked for: its outline in root
  // coordinates starts at `at`, and its border is not the cover's colour.
  ::testing::AssertionResult ExpectMenuAt(Point at, Rect* menu = nullptr) {
    Rect found;
    const auto shown = WaitForPopup(X(), cover_, &found);
    if (!shown) return shown;
    if (menu != nullptr) *menu = found;
    if (found.x != at.x || found.y != at.y || found.width < 40 || found.height < 40) {
      return ::testing::AssertionFailure() << "menu at " << found.ToString()
                                           << ", expected its corner at " << at.x << "," << at.y;
    }
    // Its frame line, drawn in a grey none of the display modes uses.
    const Point corner{found.x, found.y};
    std::optional<Rgb> seen;
    PollUntil(kWindowTimeout,
              [&] { return (seen = PixelAt(X(), corner)) != CoverColourAt(corner); });
    if (seen == CoverColourAt(corner)) {
      return ::testing::AssertionFailure()
             << "the menu's window is there but its corner shows the cover's " << seen->ToString();
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult CloseMenu() {
    PressKey(X(), XK_Escape);
    return WaitUntilNoPopup(X(), cover_);
  }

  Point ClickPoint() const { return {Width() / 3, Height() / 4}; }

  // Nothing to wait for when nothing should happen, so a request that must open the menu
  // follows; input is handled in order, so once its menu is up the request before it has been
  // handled too. A menu that request opened wrongly would still be there instead, or, had it
  // grabbed the keyboard in time, the probe key W would have chosen its white item.
  void ExpectTheRequestIgnored() {
    PressKey(X(), XK_w);
    ASSERT_TRUE(EnterCoverAt(ClickPoint()));
    PressKey(X(), XK_Shift_L);
    PressKey(X(), XK_Menu);
    EXPECT_TRUE(ExpectMenuAt({0, 0})) << "the follow-up request (entry, Shift, Menu key)";
    EXPECT_TRUE(WaitForPixels(X(), {Untouched(shows_)}, 0, Millis{0}))
        << "the probe key chose an item: the request before it opened the menu";
    EXPECT_TRUE(CloseMenu());
  }

  ProgramUnderTest& App() { return *app_; }
  Window Cover() const { return cover_; }

  TempFolder pictures_{"orvanta-e2e-pictures"};
  std::unique_ptr<ProgramUnderTest> app_;
  std::unique_ptr<OverlayWindow> overlay_;
  Window cover_ = 0;
  Shows shows_ = Shows::kBlack;
};

// ---------------------------------------------------------------------------------------
// When the menu opens: every pointer entry resets the flag to "not protected"; with
// protection only Shift, pressed while the cover has the keyboard, lifts it.

enum class Step { kEnter, kShift, kShiftOnOverlay };
enum class Request { kRightClick, kShiftRightClick, kMenuKey, kShiftF10 };

struct FlagCase {
  const char* name;
  Shows shows;
  const char* protect;
  std::vector<Step> steps;
  Request request;
  bool opens;
  friend void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }
};

class MenuFlagTest : public MenuTest, public ::testing::WithParamInterface<FlagCase> {
 protected:
  void Run(Step step) {
    switch (step) {
      case Step::kEnter:
        ASSERT_TRUE(EnterCoverAt(ClickPoint()));
        break;
      case Step::kShift:
        PressKey(X(), XK_Shift_L);
        break;
      case Step::kShiftOnOverlay:
        MovePointer(X(), overlay_->Centre());
        PressKey(X(), XK_Shift_L);
        break;
    }
  }

  void Ask(Request request) {
    switch (request) {
      case Request::kRightClick:
        ClickButton(X(), kRightButton);
        break;
      case Request::kShiftRightClick:
        ClickButtonHolding(X(), XK_Shift_L, kRightButton);
        break;
      case Request::kMenuKey:
        PressKey(X(), XK_Menu);
        break;
      case Request::kShiftF10:
        PressKeyHolding(X(), XK_Shift_L, XK_F10);
        break;
    }
  }

  static bool ByKeyboard(Request request) {
    return request == Request::kMenuKey || request == Request::kShiftF10;
  }
};

TEST_P(MenuFlagTest, OpensOnlyWhenNotProtected) {
  const FlagCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.shows, c.protect));
  for (Step step : c.steps) ASSERT_NO_FATAL_FAILURE(Run(step));
  Ask(c.request);
  if (c.opens) {
    const Point at = ByKeyboard(c.request) ? Point{0, 0} : ClickPoint();
    EXPECT_TRUE(ExpectMenuAt(at)) << DescribeWindows(X());
    EXPECT_TRUE(CloseMenu());
    EXPECT_TRUE(WaitForPixels(X(), Showing(c.shows)));
    return;
  }
  ExpectTheRequestIgnored();
}

// E: the pointer enters the cover from the overlay; S: Shift pressed there; O: Shift pressed
// with the pointer resting on the overlay.
constexpr Step E = Step::kEnter;
constexpr Step S = Step::kShift;
constexpr Step O = Step::kShiftOnOverlay;
using enum Request;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Protection, MenuFlagTest, ::testing::Values(
  //       name                      shows            protect  steps      request           opens
  FlagCase{"NoneClickAfterEntry",    Shows::kBlack,   "none",  {E},       kRightClick,      true},
  FlagCase{"NoneMenuKeyAfterEntry",  Shows::kBlack,   "none",  {E},       kMenuKey,         true},
  FlagCase{"NoneShiftF10AfterEntry", Shows::kBlack,   "none",  {E},       kShiftF10,        true},
  FlagCase{"NoneClickOnPicture",     Shows::kPicture, "none",  {E},       kRightClick,      true},
  FlagCase{"NoneMenuKeyOnPicture",   Shows::kPicture, "none",  {E},       kMenuKey,         true},
  FlagCase{"ShiftClickAfterEntry",   Shows::kBlack,   "shift", {E},       kRightClick,      false},
  FlagCase{"ShiftMenuKeyAfterEntry", Shows::kBlack,   "shift", {E},       kMenuKey,         false},
  FlagCase{"ShiftClickAfterShift",   Shows::kBlack,   "shift", {E, S},    kRightClick,      true},
  FlagCase{"ShiftMenuKeyAfterShift", Shows::kBlack,   "shift", {E, S},    kMenuKey,         true},
  FlagCase{"ShiftClickHoldingShift", Shows::kBlack,   "shift", {E},       kShiftRightClick, true},
  FlagCase{"ShiftShiftF10",          Shows::kBlack,   "shift", {E},       kShiftF10,        true},
  FlagCase{"ShiftOutsideThenEntry",  Shows::kBlack,   "shift", {O, E},    kRightClick,      false},
  FlagCase{"ShiftThenReentry",       Shows::kBlack,   "shift", {E, S, E}, kRightClick,      false},
  FlagCase{"ShiftClickOnPicture",    Shows::kPicture, "shift", {E},       kRightClick,      false},
  FlagCase{"ShiftPictureAfterShift", Shows::kPicture, "shift", {E, S},    kRightClick,      true},
  FlagCase{"MouseClickAfterEntry",   Shows::kBlack,   "mouse", {E},       kRightClick,      false},
  FlagCase{"MouseClickAfterShift",   Shows::kBlack,   "mouse", {E, S},    kRightClick,      true},
  FlagCase{"MouseMenuKeyAfterShift", Shows::kBlack,   "mouse", {E, S},    kMenuKey,         true}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------
// Once Shift has lifted the protection, right clicks keep opening the menu until the pointer
// leaves the cover and enters it again. The menu closing under a pointer that stays where it
// is, is no new entry.

struct GateCase {
  Shows shows;
  const char* protect;
  friend void PrintTo(const GateCase& c, std::ostream* out) {
    *out << Name(c.shows) << "_" << c.protect;
  }
};

class MenuGateTest : public MenuTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(MenuGateTest, StaysOpenAfterAMenuUntilTheNextEntry) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam().shows, GetParam().protect));
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  PressKey(X(), XK_Shift_L);
  for (const char* attempt : {"first", "second", "third"}) {
    ClickButton(X(), kRightButton);
    ASSERT_TRUE(ExpectMenuAt(ClickPoint())) << "the " << attempt << " right click after Shift";
    ASSERT_TRUE(CloseMenu());
    // The program sees the menu go before the next click arrives.
    ASSERT_TRUE(WaitForClientToCatchUp(X(), Cover()));
  }
  // A real leave and entry closes the gate again.
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  ClickButton(X(), kRightButton);
  ExpectTheRequestIgnored();
}

// The pointer left for another window while the menu was open: coming back is an entry.
TEST_P(MenuGateTest, ClosesWhenThePointerCameBackFromAWindowChosenDuringTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam().shows, GetParam().protect));
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  PressKey(X(), XK_Shift_L);
  ClickButton(X(), kRightButton);
  ASSERT_TRUE(ExpectMenuAt(ClickPoint()));
  MovePointer(X(), overlay_->Centre());
  ASSERT_TRUE(CloseMenu());
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  ClickButton(X(), kRightButton);
  ExpectTheRequestIgnored();
}

INSTANTIATE_TEST_SUITE_P(Protection, MenuGateTest,
                         ::testing::Values(GateCase{Shows::kBlack, "shift"},
                                           GateCase{Shows::kPicture, "mouse"}),
                         [](const auto& info) {
                           return std::string(Name(info.param.shows)) + "_" + info.param.protect;
                         });

// ---------------------------------------------------------------------------------------
// The colour items, chosen by their access keys.

struct CommandCase {
  const char* name;
  Shows before;
  KeySym key;
  Shows after;
  friend void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }
};

class MenuCommandTest : public MenuTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(MenuCommandTest, ChangesTheDisplayMode) {
  const CommandCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.before, "none"));
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  ClickButton(X(), kRightButton);
  ASSERT_TRUE(ExpectMenuAt(ClickPoint()));
  PressKey(X(), c.key);
  EXPECT_TRUE(WaitUntilNoPopup(X(), Cover()));
  EXPECT_TRUE(WaitForPixels(X(), Showing(c.after)));
  EXPECT_TRUE(WaitForPixels(X(), {{ClickPoint(), Untouched(c.after).colour, "under the menu"},
                                  {{0, 0}, Untouched(c.after).colour, "origin pixel"}}))
      << "not repainted where the menu was";
  EXPECT_TRUE(App().IsRunning()) << App().Output();
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuCommandTest,
    ::testing::Values(CommandCase{"WhiteToBlack", Shows::kWhite, XK_b, Shows::kBlack},
                      CommandCase{"BlackToWhite", Shows::kBlack, XK_w, Shows::kWhite},
                      CommandCase{"BlackToButtonFace", Shows::kBlack, XK_d, Shows::kButtonFace},
                      CommandCase{"ButtonFaceToBlack", Shows::kButtonFace, XK_b, Shows::kBlack},
                      CommandCase{"PictureToBlack", Shows::kPicture, XK_b, Shows::kBlack},
                      CommandCase{"PictureToWhite", Shows::kPicture, XK_w, Shows::kWhite},
                      CommandCase{"PictureToButtonFace", Shows::kPicture, XK_d,
                                  Shows::kButtonFace}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(MenuTest, ExitItemEndsTheProgramWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(Start(Shows::kBlack, "shift"));
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  PressKey(X(), XK_Shift_L);
  ClickButton(X(), kRightButton);
  ASSERT_TRUE(ExpectMenuAt(ClickPoint()));
  PressKey(X(), XK_x);
  const auto status = App().WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after 終了\n" << App().Output();
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << App().Output();
}

// ---------------------------------------------------------------------------------------
// The about window: over the cover, centred, not modal, hidden by its OK button.

class MenuAboutTest : public MenuTest {
 protected:
  // Opens the menu by a right click at `at` (entering from the overlay) and chooses the item.
  ::testing::AssertionResult OpenAbout(Point at, Window* about) {
    if (auto entered = EnterCoverAt(at); !entered) return entered;
    ClickButton(X(), kRightButton);
    if (auto menu = ExpectMenuAt(at); !menu) return menu;
    PressKey(X(), XK_a);
    if (auto gone = WaitUntilNoPopup(X(), Cover()); !gone) return gone;
    return App().WaitForWindowTitled(kAboutTitle, about);
  }

  void ExpectAboveTheCoverAndCentred(Window about) {
    EXPECT_TRUE(IsWindowViewable(X(), about));
    EXPECT_GT(StackingIndex(X(), about), StackingIndex(X(), Cover()))
        << "the about window is stacked below the cover";
    const auto client = RootGeometry(X(), about);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->width, kAboutWidth);
    EXPECT_EQ(client->height, kAboutHeight);
    // The window manager's frame may add a title bar, so the frame is what gets centred. Its
    // size is known only once the window manager has framed the window, so the window may
    // first stand centred by its client area and move into place at its first paint.
    std::optional<Rect> frame;
    const auto frameCentred = [&] {
      frame = RootGeometry(X(), TopLevelAncestor(X(), about).value_or(about));
      return frame && std::abs(2 * frame->x + frame->width - Width()) <= 2 &&
             std::abs(2 * frame->y + frame->height - Height()) <= 2;
    };
    EXPECT_TRUE(PollUntil(kWindowTimeout, frameCentred))
        << "frame " << (frame ? frame->ToString() : "none") << ", client area "
        << RootGeometry(X(), about).value_or(Rect{}).ToString();
    // And it is what the user sees there: the dialog's face, not the cover's black.
    const Rect placed = RootGeometry(X(), about).value_or(*client);
    EXPECT_TRUE(WaitForPixels(
        X(), {{{placed.x + 4, placed.y + placed.height - 4}, QtButtonFace(), "dialog face"}}));
  }

  Point OkButtonCentre(Window about) const {
    const Rect client = RootGeometry(X(), about).value_or(Rect{});
    return {client.x + kOkButton.x + kOkButton.width / 2,
            client.y + kOkButton.y + kOkButton.height / 2};
  }
};

TEST_F(MenuAboutTest, ShowsAboveTheCoverWithoutBlockingItAndHidesOnOk) {
  ASSERT_NO_FATAL_FAILURE(Start(Shows::kBlack, "none"));
  Window about = 0;
  ASSERT_TRUE(OpenAbout(ClickPoint(), &about));
  ExpectAboveTheCoverAndCentred(about);
  Screenshot("about");

  // Not modal: from the about window onto the cover is an entry, and the menu opens again.
  MovePointer(X(), OkButtonCentre(about));
  const Point elsewhere{Width() / 5, Height() * 2 / 3};
  MovePointer(X(), elsewhere);
  ClickButton(X(), kRightButton);
  EXPECT_TRUE(ExpectMenuAt(elsewhere)) << "the menu does not open while the about window shows";
  EXPECT_TRUE(CloseMenu());

  // OK by the keyboard: Enter while the about window has the focus.
  ASSERT_TRUE(ActivateWindow(X(), about));
  PressKey(X(), XK_Return);
  EXPECT_TRUE(App().WaitUntilNoWindowTitled(kAboutTitle));
  EXPECT_TRUE(WaitForPixels(X(), Showing(Shows::kBlack)));

  // Shown again, above the cover again; OK by a click this time.
  ASSERT_TRUE(ActivateWindow(X(), Cover()));
  ASSERT_TRUE(overlay_->Raise());
  ASSERT_TRUE(OpenAbout(ClickPoint(), &about));
  ExpectAboveTheCoverAndCentred(about);
  MovePointer(X(), OkButtonCentre(about));
  ClickButton(X(), kLeftButton);
  EXPECT_TRUE(App().WaitUntilNoWindowTitled(kAboutTitle));
  EXPECT_TRUE(WaitForPixels(X(), Showing(Shows::kBlack)));
  EXPECT_TRUE(App().IsRunning()) << App().Output();
}

// ---------------------------------------------------------------------------------------
// Protection against the mouse hides the pointer over the cover, but not over its menu.

class MenuPointerTest : public MenuTest, public ::testing::WithParamInterface<Shows> {};

TEST_P(MenuPointerTest, HiddenOverTheCoverVisibleOverTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam(), "mouse"));
  ASSERT_TRUE(EnterCoverAt(ClickPoint()));
  EXPECT_TRUE(WaitForCursorVisibility(X(), ClickPoint(), false));
  PressKey(X(), XK_Shift_L);
  ClickButton(X(), kRightButton);
  Rect menu;
  ASSERT_TRUE(ExpectMenuAt(ClickPoint(), &menu));
  Screenshot("menu");
  EXPECT_TRUE(
      WaitForCursorVisibility(X(), {menu.x + menu.width / 2, menu.y + menu.height / 2}, true))
      << "no pointer drawn over the open menu";
  EXPECT_TRUE(CloseMenu());
  EXPECT_TRUE(WaitForCursorVisibility(X(), {Width() / 2, Height() / 2}, false))
      << "the pointer shows over the cover once the menu has closed";
}

INSTANTIATE_TEST_SUITE_P(Displays, MenuPointerTest,
                         ::testing::Values(Shows::kWhite, Shows::kPicture),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace forms::e2e
