// The settings dialog and the save at close as a user meets them: the real program on an X
// server, driven through its context menu, the dialog's controls and Qt's file dialog, judged
// by the screen, the settings file it leaves behind and its exit status.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ClientBarrier.h"
#include "support/Input.h"
#include "support/PointerGrab.h"
#include "support/PopupMenus.h"
#include "support/ProgramTest.h"
#include "support/QuadrantPicture.h"
#include "support/ScratchMount.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/TestBmp.h"
#include "support/TextEntry.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

const std::string kDefaultFile =
    "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n";

constexpr int kDialogWidth = 476;
constexpr int kDialogHeight = 314;
// Centres of the dialog's controls in client coordinates (group boxes at 12,12 and 12,116).
constexpr Point kListCentre{12 + 16 + 217 / 2, 12 + 24 + 20 / 2};
// A stretch of the path field's middle line, right of where the text cursor stands.
constexpr Point kPathTextFrom{12 + 84 + 30, 12 + 56 + 20 / 2};
constexpr int kPathTextLength = 240;
constexpr Point kBrowseCentre{12 + 407 + 30 / 2, 12 + 55 + 22 / 2};
constexpr Point kShiftProtectionRadio{12 + 16 + 60, 116 + 51};
constexpr Point kMouseProtectionRadio{12 + 16 + 60, 116 + 58 + 35 / 2};
constexpr Point kOkCentre{157 + 75 / 2, 279 + 25 / 2};

constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;

// The value of `key` in `[section]` of INI text; nullopt when the file has no such line.
std::optional<std::string> IniValue(const std::string& text, const std::string& section,
                                    const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
    } else if (current == section && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

class SettingsTest : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;

  // Corners only: what stays visible of the cover while the dialog or a menu is up.
  static std::vector<ExpectedPixel> Corners(Rgb colour) {
    auto all = Everywhere(colour);
    return {all.begin(), all.begin() + 4};
  }

  // Opens the dialog from the menu and checks how it shows: titled, its size, centred and
  // stacked above the cover. Returns 0 (after a failure) when it does not come.
  Window OpenSettings(ProgramUnderTest& app, Window cover) const {
    ChooseFromMenu(cover, XK_c);
    if (::testing::Test::HasFatalFailure()) return 0;
    Window dialog = 0;
    EXPECT_TRUE(app.WaitForWindowTitled(kSettingsTitle, &dialog));
    if (dialog == 0) return 0;
    EXPECT_TRUE(IsWindowViewable(X(), dialog));
    const Rect client = RootGeometry(X(), dialog).value_or(Rect{});
    EXPECT_EQ(client.width, kDialogWidth);
    EXPECT_EQ(client.height, kDialogHeight);
    // Centred on the screen, whether by its client area or by its frame.
    EXPECT_NEAR(client.x + client.width / 2, Width() / 2, 16) << client.ToString();
    EXPECT_NEAR(client.y + client.height / 2, Height() / 2, 40) << client.ToString();
    EXPECT_GT(StackingIndex(X(), dialog), StackingIndex(X(), cover))
        << "the dialog is stacked below the cover\n"
        << DescribeWindows(X());
    return dialog;
  }

  static void PressAt(Window dialog, Point client) {
    const Rect where = RootGeometry(X(), dialog).value_or(Rect{});
    MovePointer(X(), {where.x + client.x, where.y + client.y});
    ClickButton(X(), kLeftButton);
  }

  // A click that has reached the dialog before whatever the test sends next.
  static void ClickInDialog(Window dialog, Point client) {
    PressAt(dialog, client);
    ASSERT_TRUE(WaitUntilPointerFree(X()));
  }

  // Picks a list entry the keyboard way inside the list's own popup: Home or End.
  // The list keeps the focus, so the next keys go to the dialog.
  static void PickListEnd(Window cover, Window dialog, KeySym home_or_end) {
    PressAt(dialog, kListCentre);  // the drop-down keeps the pointer grabbed
    Rect popup;
    ASSERT_TRUE(WaitForPopup(X(), cover, &popup)) << "the list did not drop down";
    PressKey(X(), home_or_end);
    PressKey(X(), XK_Return);
    ASSERT_TRUE(WaitUntilNoPopup(X(), cover));
  }

  // The browse button, then the full path typed into the file dialog's name field.
  void BrowseTo(ProgramUnderTest& app, Window dialog, const std::filesystem::path& file) const {
    ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kBrowseCentre));
    Window open = 0;
    ASSERT_TRUE(app.WaitForWindowTitled(Program().OpenDialogTitle(), &open));
    ASSERT_TRUE(ActivateWindow(X(), open));
    Screenshot("open-dialog");
    TypeText(X(), file.string());
    PressKey(X(), XK_Return);
    ASSERT_TRUE(app.WaitUntilNoWindowTitled(Program().OpenDialogTitle()));
    // A click that comes at once after the file dialog goes can be lost; once the chosen path
    // is drawn the dialog is back in its own event loop.
    ASSERT_TRUE(PollUntil(kWindowTimeout, [&] { return PathFieldShowsText(dialog); }))
        << "the path field stays empty";
  }

  static bool PathFieldShowsText(Window dialog) {
    const Rect where = RootGeometry(X(), dialog).value_or(Rect{});
    for (int dx = 0; dx < kPathTextLength; ++dx) {
      const Rgb seen = PixelAt(X(), {where.x + kPathTextFrom.x + dx, where.y + kPathTextFrom.y});
      if (Near(seen, kBlack, 100)) return true;
    }
    return false;
  }

  static void ExpectSaved(const ProgramUnderTest& app, const std::string& color,
                          const std::string& image_file, const std::string& protect) {
    const std::string text = ReadWholeFile(SettingsFile(app));
    EXPECT_EQ(IniValue(text, "Window", "Color"), color) << text;
    EXPECT_EQ(IniValue(text, "Window", "ImageFile"), image_file) << text;
    EXPECT_EQ(IniValue(text, "Protect", "Protect"), protect) << text;
  }
};

// ---------------------------------------------------------------------------------------

struct PictureCase {
  const char* name;
  const char* file_name;
  std::function<std::string()> bytes;
  int tolerance;  // 0 for lossless pictures
  friend void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsPictureTest : public SettingsTest,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SettingsPictureTest, ChosenPictureCoversTheScreenIsSavedAndShowsOnTheNextRun) {
  const std::string bytes = GetParam().bytes();
  TempFolder pictures("orvanta-e2e-pictures");
  const auto picture = pictures.WriteFile(GetParam().file_name, bytes);
  auto app = Launch("[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));

  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  Screenshot("settings-dialog");
  ASSERT_NO_FATAL_FAILURE(PickListEnd(cover, dialog, XK_End));
  ASSERT_NO_FATAL_FAILURE(BrowseTo(app, dialog, picture));
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kOkCentre));
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  EXPECT_TRUE(WaitForPixels(X(), StretchedQuadrants(Width(), Height()), GetParam().tolerance));
  EXPECT_EQ(app.WindowTitled(kErrorTitle), std::nullopt) << "an error box is shown";

  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kMenu));
  ASSERT_TRUE(EndsWithZero(app));
  ExpectSaved(app, "3", picture.string(), "shift");

  // The next run from the same folder reads what this one wrote.
  TempFolder working("orvanta-e2e-cwd");
  ChildProcess again({(app.folder() / "orvanta").string()}, working.path(),
                     working.path() / "stdout.txt", working.path() / "stderr.txt");
  EXPECT_TRUE(PollUntil(
      kWindowTimeout,
      [&] { return !ViewableWindowsOf(X(), static_cast<unsigned long>(again.pid())).empty(); }))
      << "the second run shows no window\n"
      << DescribeWindows(X());
  EXPECT_TRUE(WaitForPixels(X(), StretchedQuadrants(Width(), Height()), GetParam().tolerance));
  EXPECT_EQ(FindViewableWindowTitled(X(), kErrorTitle), std::nullopt) << "an error box is shown";
}

INSTANTIATE_TEST_SUITE_P(Pictures, SettingsPictureTest,
                         ::testing::Values(PictureCase{"Bmp", "photo.bmp", QuadrantBmp, 0},
                                           PictureCase{"Jpeg", "photo.jpg", QuadrantJpeg, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct SaveCase {
  const char* name;
  std::optional<std::string> settings;
  Rgb starts;            // the cover's colour before anything is done
  bool white_from_menu;  // "真っ白にする(&W)" before closing
  CloseBy route;
  std::string expected_file;
  Runs runs;
};

const std::string kWhiteFile = "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n";
// Values read from a file without a line for the picture come back with one.
const std::string kWhiteShiftReadFile = "[Window]\r\nColor=1\r\n[Protect]\r\nProtect=shift\r\n";
const std::string kWhiteShiftFile =
    "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";
// A picture's name is kept while another mode is shown.
const std::string kBlackNamedPictureShiftFile =
    "[Window]\r\nColor=0\r\nImageFile=C:\\a.jpg\r\n[Protect]\r\nProtect=shift\r\n";

class SettingsSaveTest : public ProgramCaseTest<SettingsTest, SaveCase> {};

TEST_P(SettingsSaveTest, WritesTheDialogsValuesWhenTheProgramCloses) {
  auto app = Launch(Param().settings);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(Param().starts)));
  if (Param().white_from_menu) {
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_w));
    ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  }
  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, Param().route));
  ASSERT_TRUE(EndsWithZero(app)) << "closed by " << ToString(Param().route);
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), Param().expected_file);
}

constexpr auto kEverywhere = Runs::kEverywhere;
constexpr auto kAndShortRun = Runs::kEverywhereAndShortRun;
constexpr auto kOnLinux = Runs::kOnLinux;
using enum CloseBy;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Routes, SettingsSaveTest, ::testing::ValuesIn(OnPrograms<SaveCase>({
  //  name                           settings             starts  white  route           saved
  {"WhiteThenMenuExit",           std::nullopt,        kBlack, true,  kMenu,          kWhiteFile,
   kEverywhere},
  {"WhiteThenWindowManagerClose", std::nullopt,        kBlack, true,  kWindowManager, kWhiteFile,
   kOnLinux},
  {"WhiteThenSigterm",            std::nullopt,        kBlack, true,  kSigterm,       kWhiteFile,
   kOnLinux},
  {"WhiteThenSighup",             std::nullopt,        kBlack, true,  kSighup,        kWhiteFile,
   kOnLinux},
  {"WhiteThenSigint",             std::nullopt,        kBlack, true,  kSigint,        kWhiteFile,
   kOnLinux},
  {"WhiteOverBlackSettingsFile",  kDefaultFile,        kBlack, true,  kMenu,          kWhiteFile,
   kEverywhere},
  {"FreshRunWindowManagerClose",  std::nullopt,        kBlack, false, kWindowManager, kDefaultFile,
   kOnLinux},
  {"FreshRunSigterm",             std::nullopt,        kBlack, false, kSigterm,       kDefaultFile,
   kOnLinux},
  {"ReadValuesDeleteWindow",      kWhiteShiftReadFile, kWhite, false, kDeleteWindow,
   kWhiteShiftFile, kEverywhere},
  {"ReadPictureNameDeleteWindow", kBlackNamedPictureShiftFile, kBlack, false, kDeleteWindow,
   kBlackNamedPictureShiftFile, kAndShortRun}})),
  ProgramCaseName());
// clang-format on

// ---------------------------------------------------------------------------------------

// Started on the picture entry, the path field stays disabled until the user picks an entry
// from the list; choosing the entry it already shows is such a pick.
TEST_F(SettingsTest, PickingTheShownEntryAgainEnablesThePathField) {
  TempFolder pictures("orvanta-e2e-pictures");
  const auto picture = pictures.WriteFile("grey.bmp", MakeBmp24(4, 4, [](int, int) {
                                            return Rgb{128, 128, 128};
                                          }));
  auto app = Launch("[Window]\nColor=3\nImageFile=" + picture.string() + "\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(Rgb{128, 128, 128})));

  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(WaitUntilPointerFree(X()));
  EXPECT_FALSE(PathFieldShowsText(dialog)) << "the path field is enabled before any pick";
  ASSERT_NO_FATAL_FAILURE(PickListEnd(cover, dialog, XK_End));  // "画像を表示する" again
  EXPECT_TRUE(PollUntil(kWindowTimeout, [&] { return PathFieldShowsText(dialog); }))
      << "the path field stays disabled after the pick";
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
}

// Protection chosen in the dialog holds from the pointer's next entry into the cover: OK is
// clicked with the pointer over the dialog, and the entry that follows closes the menu until
// Shift.
TEST_F(SettingsTest, ProtectionChosenInTheDialogGatesTheMenuFromTheNextEntry) {
  auto app = Launch(kDefaultFile);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  // The program sees the menu go before the pointer leaves the cover for the dialog.
  ASSERT_TRUE(WaitForClientToCatchUp(X(), cover));
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kShiftProtectionRadio));
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kOkCentre));
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));

  MovePointer(X(), MenuPoint());
  ASSERT_TRUE(ActivateWindow(X(), cover));
  for (const bool right_click : {true, false}) {
    if (right_click) {
      ClickButton(X(), kRightButton);
    } else {
      PressKey(X(), XK_Menu);
    }
    ASSERT_TRUE(WaitForClientToCatchUp(X(), cover));
    EXPECT_TRUE(ViewablePopupsOf(X(), cover).empty())
        << (right_click ? "a right click" : "the Menu key")
        << " opened the menu without Shift after the protection was chosen";
  }

  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kMenu));  // Shift opens it
  ASSERT_TRUE(EndsWithZero(app));
  ExpectSaved(app, "0", "", "shift");
}

TEST_F(SettingsTest, CancelLeavesTheCoverAndTheSavedValuesAsTheyWere) {
  const std::string start_path = "/nowhere/start.bmp";
  auto app = Launch("[Window]\r\nColor=1\r\nImageFile=" + start_path +
                    "\r\n[Protect]\r\nProtect=shift\r\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));

  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  ASSERT_NO_FATAL_FAILURE(PickListEnd(cover, dialog, XK_Home));  // "真っ黒にする"
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kMouseProtectionRadio));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));

  // Once the menu is up the program has handled everything before it, repaints included.
  ASSERT_NO_FATAL_FAILURE(OpenMenu(cover));
  EXPECT_TRUE(WaitForPixels(X(), Corners(kWhite)));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(WaitUntilNoPopup(X(), cover));
  EXPECT_TRUE(WaitForCursorVisibility(X(), {Width() / 2, Height() / 2}, true))
      << "the cancelled pointer protection took effect";
  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kMenu));
  ASSERT_TRUE(EndsWithZero(app));
  ExpectSaved(app, "1", start_path, "shift");
}

// ---------------------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  const char* image_file;  // typed into the path field; empty leaves it empty
  const std::string* box_title;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsRefusalTest : public SettingsTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingsRefusalTest, OkWithoutAUsablePictureWarnsAndKeepsTheCover) {
  auto app = Launch("[Window]\r\nColor=1\r\n[Protect]\r\nProtect=shift\r\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  ASSERT_NO_FATAL_FAILURE(PickListEnd(cover, dialog, XK_End));
  if (*GetParam().image_file != '\0') {
    PressKey(X(), XK_Tab);  // from the list to the path field
    TypeText(X(), GetParam().image_file);
  }
  Screenshot("refused-ok");
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kOkCentre));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, *GetParam().box_title));
  EXPECT_TRUE(IsWindowViewable(X(), dialog)) << "the dialog closed after a refused OK";
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(Pictures, SettingsRefusalTest,
                         ::testing::Values(RefusalCase{"EmptyPath", "", &kWarningTitle},
                                           RefusalCase{"MissingFile", "/nowhere/missing.bmp",
                                                       &kErrorTitle}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

// Every entry under `folder` with the contents of its files, to compare a folder before and
// after a run.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    contents[name] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "(folder)";
  }
  return contents;
}

std::string Describe(const std::map<std::string, std::string>& contents) {
  std::string text;
  for (const auto& [name, bytes] : contents) text += name + ": " + bytes.substr(0, 200) + "\n";
  return text.empty() ? "(empty)" : text;
}

// The program keeps no state but its settings file: a run that shows every one of its
// windows (the error box at start-up, the settings dialog, the file dialog, the warning and
// the error of a refused OK, the about dialog, the box of a failed save) leaves the user's
// home and configuration folders as they were, also the toolkit's settings another program
// left there (its file dialog's history and last folder).
TEST_F(SettingsTest, ARunThatShowsEveryWindowLeavesHomeAndConfigurationAsTheyWere) {
  TempFolder home("orvanta-e2e-home");
  TempFolder config("orvanta-e2e-config");
  TempFolder elsewhere("orvanta-e2e-elsewhere");
  config.WriteFile("QtProject.conf", "[FileDialog]\nhistory=file://" + elsewhere.path().string() +
                                         "\nlastVisited=file://" + elsewhere.path().string() +
                                         "\n");
  const auto home_before = FolderContents(home.path());
  const auto config_before = FolderContents(config.path());

  LaunchOptions options;
  // The picture to show cannot be loaded: the error box at start-up.
  options.settings = "[Window]\r\nColor=3\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n";
  options.environment = {{"HOME", home.path().string()},
                         {"XDG_CONFIG_HOME", config.path().string()}};
  auto app = Launch(options);
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  // The save at close is refused: its box comes at the end.
  std::filesystem::permissions(SettingsFile(app),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read,
                               std::filesystem::perm_options::replace);

  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kBrowseCentre));
  Window open = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(Program().OpenDialogTitle(), &open));
  ASSERT_TRUE(ActivateWindow(X(), open));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(Program().OpenDialogTitle()));
  // OK with the picture entry and no path: the warning.
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kOkCentre));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kWarningTitle));
  // OK with a picture that is not there: the error.
  ASSERT_NO_FATAL_FAILURE(PickListEnd(cover, dialog, XK_End));
  PressKey(X(), XK_Tab);
  TypeText(X(), "/nowhere/missing.bmp");
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kOkCentre));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  ASSERT_TRUE(ActivateWindow(X(), dialog));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_a));
  Window about = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kAboutTitle, &about));
  ASSERT_TRUE(ActivateWindow(X(), about));
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kAboutTitle));

  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kMenu));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  ASSERT_TRUE(EndsWithZero(app));

  const auto home_after = FolderContents(home.path());
  const auto config_after = FolderContents(config.path());
  EXPECT_EQ(home_after, home_before) << "home after the run:\n" << Describe(home_after);
  EXPECT_EQ(config_after, config_before) << "configuration after the run:\n"
                                         << Describe(config_after);
}

// ---------------------------------------------------------------------------------------

// A picture whose file name holds a line break, chosen in Qt's file dialog: the settings file
// could not hold it, so the dialog refuses it at once, and the close saves the rest unharmed.
TEST_F(SettingsTest, AFileNameWithALineBreakIsRefusedWhereItIsChosen) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("two\nlines.bmp", QuadrantBmp());
  const std::string open_title = Program().OpenDialogTitle();
  auto app = Launch("[Window]\r\nColor=1\r\n[Protect]\r\nProtect=shift\r\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  const Window dialog = OpenSettings(app, cover);
  ASSERT_NE(dialog, 0u);
  ASSERT_NO_FATAL_FAILURE(ClickInDialog(dialog, kBrowseCentre));
  Window open = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(open_title, &open));
  ASSERT_TRUE(ActivateWindow(X(), open));
  TypeText(X(), pictures.path().string() + "/");
  PressKey(X(), XK_Return);  // into the folder
  // The name cannot be typed (Return ends it): its first letters, then the completion. The
  // folder's listing and its details come in the background: until the listing has come,
  // nothing is completed, and a detail that comes while the completion is offered can take
  // its highlight away, so that Return opens the bare "two" and the file dialog says it
  // cannot find it. Such a try is dismissed and made again.
  const auto missing_file_box = [&]() -> std::optional<Window> {
    for (Window w : WindowsWithPid(X())) {
      if (w != open && IsWindowViewable(X(), w) && WindowTitle(X(), w) == open_title) return w;
    }
    return std::nullopt;
  };
  Window warning = 0;
  for (int attempt = 0; attempt < 10 && warning == 0; ++attempt) {
    TypeText(X(), "two");
    Rect completion;
    if (WaitForPopup(X(), cover, &completion, Millis(1000))) {
      PressKey(X(), XK_Down);
      PressKey(X(), XK_Return);
      std::optional<Window> missing;
      ASSERT_TRUE(PollUntil(kWindowTimeout,
                            [&] {
                              warning = app.WindowTitled(kWarningTitle).value_or(0);
                              missing = missing_file_box();
                              return warning != 0 || missing.has_value();
                            }))
          << "neither the warning nor the file dialog's own box\n"
          << DescribeWindows(X());
      if (warning == 0) {
        ASSERT_TRUE(ActivateWindow(X(), *missing));
        PressKey(X(), XK_Return);
        ASSERT_TRUE(PollUntil(kWindowTimeout, [&] { return !missing_file_box(); }));
        ASSERT_TRUE(ActivateWindow(X(), open));
      }
    }
    if (warning == 0) {
      for (int i = 0; i < 3; ++i) PressKey(X(), XK_BackSpace);
    }
  }
  ASSERT_NE(warning, 0u) << "the completion never chose the file\n" << DescribeWindows(X());
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kWarningTitle));
  EXPECT_EQ(app.WindowTitled(open_title), std::nullopt);
  Screenshot("refused");

  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kSigterm));
  ASSERT_TRUE(EndsWithZero(app)) << "an error box at the close?\n" << DescribeWindows(X());
  ExpectSaved(app, "1", "", "shift");
}

// ---------------------------------------------------------------------------------------

struct ReadOnlyCase {
  const char* name;
  CloseBy route;
  Runs runs;
};

class SettingsReadOnlyTest : public ProgramCaseTest<SettingsTest, ReadOnlyCase> {};

TEST_P(SettingsReadOnlyTest, ReportsTheRefusedWriteOnceAndStillEndsWithZero) {
  auto app = Launch(kWhiteShiftReadFile);
  std::filesystem::permissions(SettingsFile(app),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read,
                               std::filesystem::perm_options::replace);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, Param().route));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  // A second box would keep the program waiting for another confirmation.
  EXPECT_TRUE(EndsWithZero(app)) << "closed by " << ToString(Param().route);
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), kWhiteShiftReadFile);
}

INSTANTIATE_TEST_SUITE_P(Routes, SettingsReadOnlyTest,
                         ::testing::ValuesIn(OnPrograms<ReadOnlyCase>({
                             {"MenuExit", kMenu, kEverywhere},
                             {"WindowManager", kWindowManager, kOnLinux},
                             {"Sigterm", kSigterm, kOnLinux},
                             {"DeleteWindow", kDeleteWindow, kEverywhere},
                         })),
                         ProgramCaseName());

// End requests while the box of the failed save is up (a session that ends, an impatient
// user): the first ends the box and with it the close; none runs the save or shows the box
// again, so the program ends at once with its usual status.
TEST_F(SettingsTest, EndRequestsDuringTheSaveErrorBoxEndItAndTheProgramOnce) {
  const std::string& original = kWhiteShiftReadFile;
  auto app = Launch(original);
  std::filesystem::permissions(SettingsFile(app), std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, CloseBy::kMenu));
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
  for (const int signal : {SIGTERM, SIGTERM, SIGHUP, SIGINT, SIGTERM}) app.Signal(signal);
  EXPECT_TRUE(EndsWithZero(app)) << "nobody answers a box in this test";
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), original);
}

// ---------------------------------------------------------------------------------------
// The folder fails the save at close: the error box once, exit status zero, and the old
// settings file as it was (or, with the folder gone, nothing made anew).

enum class FolderFault { kReadOnly, kFull, kVanished };

struct FolderFaultCase {
  const char* name;
  FolderFault fault;
  friend void PrintTo(const FolderFaultCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsFolderFaultTest : public SettingsTest,
                                public ::testing::WithParamInterface<FolderFaultCase> {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam().fault != FolderFault::kVanished && !ScratchMount::Available()) {
      GTEST_SKIP() << "no right to mount file systems for the faults";
    }
  }

  void Start(const std::string& settings) {
    LaunchOptions options;
    options.settings = settings;
    if (GetParam().fault == FolderFault::kFull) {
      // Room for the program and its settings file, and a little more to fill later.
      const auto size = std::filesystem::file_size(Program().file()) + 256 * 1024;
      options.prepare_folder = [this, size](const std::filesystem::path& folder) {
        mount_.emplace(ScratchMount::Tmpfs(folder, size));
      };
    }
    app_.emplace(X(), Program().file(), options);
  }

  void InjectFault() {
    const auto folder = app_->folder();
    switch (GetParam().fault) {
      case FolderFault::kReadOnly:
        mount_.emplace(ScratchMount::ReadOnlyView(folder));
        ASSERT_TRUE(mount_->Mounted()) << "cannot make " << folder << " read-only";
        break;
      case FolderFault::kFull:
        ASSERT_TRUE(mount_ && mount_->Mounted()) << "no tmpfs under " << folder;
        ASSERT_TRUE(FillFileSystem(folder));
        break;
      case FolderFault::kVanished:
        std::filesystem::remove_all(folder);
        break;
    }
  }

  // Destroyed in reverse: the mount goes before the program's folder is cleared away.
  std::optional<ProgramUnderTest> app_;
  std::optional<ScratchMount> mount_;
};

TEST_P(SettingsFolderFaultTest, ReportsTheFailedSaveOnceAndKeepsTheOldFile) {
  const std::string& original = kWhiteShiftReadFile;
  ASSERT_NO_FATAL_FAILURE(Start(original));
  const Window cover = ExpectCover(*app_);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  ASSERT_NO_FATAL_FAILURE(InjectFault());
  ASSERT_NO_FATAL_FAILURE(RequestClose(*app_, cover, CloseBy::kMenu));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(*app_, kErrorTitle));
  EXPECT_TRUE(EndsWithZero(*app_));
  if (GetParam().fault == FolderFault::kVanished) {
    EXPECT_FALSE(std::filesystem::exists(app_->folder())) << "the save made the folder again";
  } else {
    EXPECT_EQ(ReadWholeFile(SettingsFile(*app_)), original);
    for (const auto& entry : std::filesystem::directory_iterator(app_->folder())) {
      const auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "orvanta" || name == "orvanta.ini" || name == "filler")
          << "left behind: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsFolderFaultTest,
    ::testing::Values(FolderFaultCase{"ReadOnlyFolder", FolderFault::kReadOnly},
                      FolderFaultCase{"FullFileSystem", FolderFault::kFull},
                      FolderFaultCase{"VanishedFolder", FolderFault::kVanished}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// What the user set up around the settings file survives the save at close: a link to a file
// kept elsewhere, a second name of the file, a writable file in a folder that takes no new
// file (seen here through mounts, since the test runs as root).

enum class Surrounding { kSymbolicLink, kSecondName, kWritableFileInReadOnlyFolder };

struct SurroundingCase {
  const char* name;
  Surrounding kind;
  friend void PrintTo(const SurroundingCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsSurroundingTest : public SettingsTest,
                                public ::testing::WithParamInterface<SurroundingCase> {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam().kind == Surrounding::kWritableFileInReadOnlyFolder &&
        !ScratchMount::Available()) {
      GTEST_SKIP() << "no right to mount file systems for the read-only folder";
    }
  }

  TempFolder elsewhere_{"orvanta-e2e-dotfiles"};
  // Destroyed in reverse: the mounts go before the program's folder is cleared away.
  std::optional<ProgramUnderTest> app_;
  std::optional<ScratchMount> folder_mount_;
  std::optional<ScratchMount> file_mount_;
};

TEST_P(SettingsSurroundingTest, TheSaveAtCloseWritesTheFileAndKeepsItsSurroundings) {
  const std::string original =
      "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";
  const auto kept = elsewhere_.WriteFile("orvanta.ini", original);
  LaunchOptions options;
  switch (GetParam().kind) {
    case Surrounding::kSymbolicLink:
      options.prepare_folder = [&](const std::filesystem::path& folder) {
        std::filesystem::create_symlink(kept, folder / "orvanta.ini");
      };
      break;
    case Surrounding::kSecondName:
      options.prepare_folder = [&](const std::filesystem::path& folder) {
        std::filesystem::create_hard_link(kept, folder / "orvanta.ini");
      };
      break;
    case Surrounding::kWritableFileInReadOnlyFolder:
      options.settings = original;
      break;
  }
  app_.emplace(X(), Program().file(), options);
  const auto settings = SettingsFile(*app_);
  if (GetParam().kind == Surrounding::kWritableFileInReadOnlyFolder) {
    folder_mount_.emplace(ScratchMount::ReadOnlyView(app_->folder()));
    ASSERT_TRUE(folder_mount_->Mounted()) << "cannot make " << app_->folder() << " read-only";
    file_mount_.emplace(ScratchMount::WritableView(settings));
    ASSERT_TRUE(file_mount_->Mounted()) << "cannot keep " << settings << " writable";
  }
  const Window cover = ExpectCover(*app_);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_w));
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  ASSERT_NO_FATAL_FAILURE(RequestClose(*app_, cover, CloseBy::kMenu));
  ASSERT_TRUE(EndsWithZero(*app_)) << "an error box at the close?\n" << DescribeWindows(X());

  const std::string expected =
      "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";
  EXPECT_EQ(ReadWholeFile(settings), expected);
  switch (GetParam().kind) {
    case Surrounding::kSymbolicLink:
      EXPECT_TRUE(std::filesystem::is_symlink(settings));
      EXPECT_EQ(std::filesystem::read_symlink(settings), kept);
      break;
    case Surrounding::kSecondName:
      EXPECT_TRUE(std::filesystem::equivalent(settings, kept));
      break;
    case Surrounding::kWritableFileInReadOnlyFolder:
      break;
  }
  for (const auto* folder : {&app_->folder(), &elsewhere_.path()}) {
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
      const auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "orvanta" || name == "orvanta.ini") << "left behind: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surroundings, SettingsSurroundingTest,
    ::testing::Values(SurroundingCase{"SymbolicLink", Surrounding::kSymbolicLink},
                      SurroundingCase{"SecondName", Surrounding::kSecondName},
                      SurroundingCase{"WritableFileInReadOnlyFolder",
                                      Surrounding::kWritableFileInReadOnlyFolder}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms::e2e
