// The Windows program under wine64 as a user meets it: the cover, its menu, the settings dialog
// and the save at close, judged by the screen, its windows, its exit status and its INI file.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ClientBarrier.h"
#include "support/DesktopSession.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/ProgramUnderTest.h"
#include "support/QuadrantPicture.h"
#include "support/ScreenPixels.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "support/TestBmp.h"
#include "support/TextEntry.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"
namespace forms::e2e {
namespace {

constexpr const char* kWineLoader = "/usr/lib/wine/wine64";
constexpr Millis kPrefixTimeout{180000};  // a cold prefix takes about 15 s; bounds only faults

const std::string kErrorTitle = "エラー";
const std::string kSettingsTitle = "Orvantaの設定";
const std::string kAboutTitle = "Orvantaのバージョン情報";
const std::string kWarningTitle = "警告";
const std::string kOpenTitle = "Open";  // Wine's title of the system's file-open dialog

// ---------------------------------------------------------------------------------------
// The Wine prefix the tests run in: made once, on the first test that finds it missing.

::testing::AssertionResult RunToEnd(const std::vector<std::string>& argv) {
  TempFolder logs("orvanta-e2e-wine");
  ChildProcess process(argv, logs.path(), logs.path() / "out.txt", logs.path() / "err.txt");
  const auto status = process.WaitForExit(kPrefixTimeout);
  if (status && status->ExitedWithZero()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": "
                                       << (status ? status->ToString() : "still running") << "\n"
                                       << ReadWholeFile(logs.path() / "err.txt");
}

// Linux files as Windows programs under Wine name them: through drive Z:.
std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Japanese text shows as boxes until Wine maps the Japanese UI fonts to installed ones. The
// forms ask for their font by its Japanese name, without which Latin letters in the dialog
// draw as boxes; that name needs a Unicode registry file.
constexpr std::u16string_view kFontReplacements =
    u"Windows Registry Editor Version 5.00\r\n\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
    u"\"MS UI Gothic\"=\"IPAGothic\"\r\n"
    u"\"MS Gothic\"=\"IPAGothic\"\r\n"
    u"\"MS PGothic\"=\"IPAPGothic\"\r\n"
    u"\"MS Mincho\"=\"IPAMincho\"\r\n"
    u"\"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF\"=\"IPAGothic\"\r\n"
    u"\"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF\"=\"IPAPGothic\"\r\n";
// The last of them as the server stores it in user.reg.
constexpr std::string_view kLastReplacementStored =
    R"("\xff2d\xff33 \xff30\x30b4\x30b7\x30c3\x30af"="IPAPGothic")";

std::string Utf16LeWithBom(std::u16string_view text) {
  std::string bytes = "\xff\xfe";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

::testing::AssertionResult PreparePrefix(const std::filesystem::path& prefix) {
  const bool made = std::filesystem::exists(prefix / "system.reg");
  const bool fonts =
      made && ReadWholeFile(prefix / "user.reg").find(kLastReplacementStored) != std::string::npos;
  if (made && fonts) return ::testing::AssertionSuccess();
  if (!made) {
    if (auto booted = RunToEnd({kWineLoader, "wineboot", "-i"}); !booted) return booted;
  }
  TempFolder folder("orvanta-e2e-fonts");
  const auto file = folder.WriteFile("fonts.reg", Utf16LeWithBom(kFontReplacements));
  // A Unix path would read as a switch to regedit; its Z: name does not.
  if (auto added = RunToEnd({kWineLoader, "regedit", "/S", WindowsPath(file)}); !added) {
    return added;
  }
  // The server writes the registry files when it ends; later runs read them from there.
  return RunToEnd({"/usr/bin/wineserver", "-w"});
}

// The pixel density Wine gives the programs started from now on: the prefix's LogPixels.
::testing::AssertionResult SetLogPixels(int dpi) {
  char value[9] = {};
  std::snprintf(value, sizeof value, "%08x", static_cast<unsigned>(dpi));
  TempFolder folder("orvanta-e2e-dpi");
  const auto file = folder.WriteFile(
      "dpi.reg", std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                             "\"LogPixels\"=dword:") +
                     value + "\r\n");
  return RunToEnd({kWineLoader, "regedit", "/S", WindowsPath(file)});
}

// A value of `[section]` in a Wine registry file (user.reg), e.g. "240 240 240".
std::optional<std::string> RegistryValue(const std::string& text, const std::string& section,
                                         const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  const std::string key = "\"" + name + "\"=\"";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '[') {
      inside = line.rfind("[" + section + "]", 0) == 0;
    } else if (inside && line.rfind(key, 0) == 0) {
      const auto end = line.find('"', key.size());
      return line.substr(key.size(), end - key.size());
    }
  }
  return std::nullopt;
}

// Wine's own button-face colour: what its system colour COLOR_BTNFACE answers.
std::optional<Rgb> WineButtonFace(const std::filesystem::path& prefix) {
  const auto value =
      RegistryValue(ReadWholeFile(prefix / "user.reg"), "Control Panel\\\\Colors", "ButtonFace");
  if (!value) return std::nullopt;
  std::istringstream numbers(*value);
  int r = -1;
  int g = -1;
  int b = -1;
  if (!(numbers >> r >> g >> b) || std::min({r, g, b}) < 0 || std::max({r, g, b}) > 255) {
    return std::nullopt;
  }
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
             static_cast<std::uint8_t>(b)};
}

// ---------------------------------------------------------------------------------------

// Settings text with the picture folder's Windows name written in for "{dir}".
std::string Settings(std::string text, const std::filesystem::path& pictures) {
  const std::string folder = WindowsPath(pictures);
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, folder);
  }
  return text;
}

enum class Shows { kBlack, kWhite, kButtonFace, kPicture };

class WindowsProgramTest : public DesktopTest {
 protected:
  static void SetUpTestSuite() {
    DesktopTest::SetUpTestSuite();
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || *prefix == '\0') {
      prefix_error_ = "WINEPREFIX is not set: run these tests through ctest";
      return;
    }
    prefix_ = prefix;
    if (auto ready = PreparePrefix(prefix_); !ready) prefix_error_ = ready.message();
  }

  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(prefix_error_.empty()) << prefix_error_;
  }

  static ProgramUnderTest Launch(std::optional<std::string> settings) {
    LaunchOptions options;
    options.settings = std::move(settings);
    return ProgramUnderTest(X(), ORVANTA_WINDOWS_PROGRAM, options);
  }

  static std::filesystem::path SettingsFile(const ProgramUnderTest& app) {
    return app.folder() / "orvanta.ini";
  }

  static Rgb ButtonFace() {
    const auto colour = WineButtonFace(prefix_);
    EXPECT_TRUE(colour.has_value()) << "no ButtonFace colour in " << prefix_ / "user.reg";
    return colour.value_or(Rgb{1, 2, 3});
  }

  static std::vector<ExpectedPixel> Everywhere(Rgb colour) {
    return UniformPixels(Width(), Height(), colour);
  }

  static std::vector<ExpectedPixel> Quadrants() { return StretchedQuadrants(Width(), Height()); }

  static std::vector<ExpectedPixel> Expected(Shows shows) {
    switch (shows) {
      case Shows::kBlack:
        return Everywhere(kBlack);
      case Shows::kWhite:
        return Everywhere(kWhite);
      case Shows::kButtonFace:
        return Everywhere(ButtonFace());
      case Shows::kPicture:
        return Quadrants();
    }
    return {};
  }

  // A place on the cover clear of a menu at the origin and of a centred dialog.
  static Point LowerRight() { return {Width() * 7 / 8, Height() * 7 / 8}; }

  // Waits for the cover and checks it is a stay-on-top window over the whole screen.
  static Window ExpectCover(ProgramUnderTest& app) {
    Window cover = 0;
    EXPECT_TRUE(app.WaitForMainWindow(&cover));
    if (cover == 0) return 0;
    const auto geometry = RootGeometry(X(), cover);
    EXPECT_EQ(geometry.value_or(Rect{}).ToString(), (Rect{0, 0, Width(), Height()}.ToString()))
        << "the cover's client area should be the whole screen at the origin";
    const auto states = WindowStates(X(), cover);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end())
        << "the cover does not ask to stay on top";
    return cover;
  }

  static void ExpectNoErrorBox(ProgramUnderTest& app) {
    EXPECT_EQ(app.WindowTitled(kErrorTitle), std::nullopt) << "an error box is shown\n"
                                                           << DescribeWindows(X());
  }

  // Gives the box titled `title` the keyboard and confirms it with Enter.
  static void ConfirmBox(ProgramUnderTest& app, const std::string& title) {
    Window box = 0;
    ASSERT_TRUE(app.WaitForWindowTitled(title, &box));
    Screenshot("box");
    ASSERT_TRUE(ActivateWindow(X(), box));
    PressKey(X(), XK_Return);
    ASSERT_TRUE(app.WaitUntilNoWindowTitled(title));
  }

  // Opens the menu from the keyboard under every protection: Shift lifts "shift" and "mouse"
  // protection until the next pointer entry, then the Menu key asks at the cover's corner.
  // The keyboard, not the mouse: Wine drops test clicks once a menu has clipped the pointer.
  static void OpenMenu(Window cover) {
    ASSERT_TRUE(ActivateWindow(X(), cover));
    PressKey(X(), XK_Shift_L);
    PressKey(X(), XK_Menu);
    Rect menu;
    ASSERT_TRUE(WaitForPopup(X(), cover, &menu));
    EXPECT_EQ(menu.x, 0) << "a menu asked for from the keyboard opens at the cover's corner";
    EXPECT_EQ(menu.y, 0) << menu.ToString();
  }

  static void ChooseFromMenu(Window cover, KeySym access_key) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu(cover));
    PressKey(X(), access_key);
    ASSERT_TRUE(WaitUntilNoPopup(X(), cover));
  }

  // Waits for the black cover and opens the settings dialog from its menu, with the keyboard
  // in the dialog.
  static void OpenSettingsDialog(ProgramUnderTest& app, Window* cover, Window* dialog) {
    *cover = ExpectCover(app);
    ASSERT_NE(*cover, 0u);
    ASSERT_TRUE(WaitForPixels(X(), Everywhere(kBlack)));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(*cover, XK_c));
    ASSERT_TRUE(app.WaitForWindowTitled(kSettingsTitle, dialog));
    ASSERT_TRUE(ActivateWindow(X(), *dialog));
  }

  static ::testing::AssertionResult EndsWithZero(ProgramUnderTest& app) {
    const auto status = app.WaitForExit();
    if (!status) return ::testing::AssertionFailure() << "still running\n" << app.Output();
    if (!status->ExitedWithZero()) {
      return ::testing::AssertionFailure() << status->ToString() << "\n" << app.Output();
    }
    return ::testing::AssertionSuccess();
  }

  static const char* CurrentTestName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  static void Screenshot(const std::string& what) {
    std::string name = std::string("win-") + CurrentTestName() + "-" + what;
    std::replace(name.begin(), name.end(), '/', '-');
    SaveScreenshotIfAsked(name);
  }

 private:
  static inline std::filesystem::path prefix_;
  static inline std::string prefix_error_;
};

// ---------------------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  friend void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsModeTest : public WindowsProgramTest,
                        public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WindowsModeTest, FillsTheScreenWithTheModesColour) {
  auto app = Launch(GetParam().settings);
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Expected(GetParam().shows)));
  Screenshot("cover");
  ExpectNoErrorBox(app);
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowsModeTest,
    ::testing::Values(ModeCase{"NoSettingsFile", std::nullopt, Shows::kBlack},
                      ModeCase{"Black", "[Window]\r\nColor=0\r\n", Shows::kBlack},
                      ModeCase{"White", "[Window]\r\nColor=1\r\n", Shows::kWhite},
                      ModeCase{"ButtonFace", "[Window]\r\nColor=2\r\n", Shows::kButtonFace},
                      ModeCase{"UnknownIndex", "[Window]\r\nColor=7\r\n", Shows::kButtonFace}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct PictureCase {
  const char* name;
  const char* file_name;
  std::function<std::string()> bytes;
  int tolerance;  // 0 for lossless pictures
  friend void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsPictureTest : public WindowsProgramTest,
                           public ::testing::WithParamInterface<PictureCase> {};

TEST_P(WindowsPictureTest, StretchesThePictureOverTheWholeScreen) {
  const std::string bytes = GetParam().bytes();
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile(GetParam().file_name, bytes);
  auto app = Launch(Settings(
      std::string("[Window]\r\nColor=3\r\nImageFile={dir}\\") + GetParam().file_name + "\r\n",
      pictures.path()));
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Quadrants(), GetParam().tolerance));
  Screenshot("picture");
  ExpectNoErrorBox(app);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsPictureTest,
                         ::testing::Values(PictureCase{"Bmp", "photo.bmp", QuadrantBmp, 0},
                                           PictureCase{"Jpeg", "photo.jpg", QuadrantJpeg, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::vector<NamedFile> files;  // in the picture folder; the setting names photo.bmp
  friend void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsPictureErrorTest : public WindowsProgramTest,
                                public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(WindowsPictureErrorTest, ShowsTheErrorBoxThenTheButtonFaceAndKeepsRunning) {
  TempFolder pictures("orvanta-e2e-pictures");
  for (const auto& [name, bytes] : GetParam().files) pictures.WriteFile(name, bytes);
  auto app =
      Launch(Settings("[Window]\r\nColor=3\r\nImageFile={dir}\\photo.bmp\r\n"
                      "[Protect]\r\nProtect=mouse\r\n",
                      pictures.path()));
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(ButtonFace())));
  Screenshot("after-box");
  ExpectNoErrorBox(app);  // shown once only
  // The stored "mouse" protection holds after a failed load: no pointer over the cover.
  EXPECT_TRUE(WaitForCursorVisibility(X(), LowerRight(), false));
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(Pictures, WindowsPictureErrorTest,
                         ::testing::Values(ErrorCase{"MissingFile", {}},
                                           ErrorCase{"CorruptBmp",
                                                     {{"photo.bmp", "BM this is no bitmap"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The menu under "shift" protection, from the keyboard: closed until Shift, then its items.

const std::string kBlackShiftFile =
    "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";
const std::string kWhiteShiftFile =
    "[Window]\r\nColor=1\r\nImageFile=\r\n[Protect]\r\nProtect=shift\r\n";

TEST_F(WindowsProgramTest, MenuOpensOnlyAfterShiftAndItsItemsWorkByAccessKey) {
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

// ---------------------------------------------------------------------------------------
// WM_DELETE_WINDOW to the cover: the close saves the settings, or reports a refused write.

struct CloseCase {
  const char* name;
  bool read_only;
  std::string expected_file;
  friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

const std::string kWhiteStartFile = "[Window]\r\nColor=1\r\n[Protect]\r\nProtect=shift\r\n";

class WindowsCloseTest : public WindowsProgramTest,
                         public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowsCloseTest, EndsWithZeroAfterSavingOrReportingTheRefusedWrite) {
  auto app = Launch(kWhiteStartFile);
  if (GetParam().read_only) {
    std::filesystem::permissions(SettingsFile(app),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::replace);
  }
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  SendDeleteWindow(X(), cover);
  if (GetParam().read_only) {
    ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));
  }
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), GetParam().expected_file);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsCloseTest,
                         ::testing::Values(CloseCase{"Writable", false, kWhiteShiftFile},
                                           CloseCase{"ReadOnly", true, kWhiteStartFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct PointerCase {
  const char* name;
  const char* protect;
  bool visible;
  friend void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsPointerTest : public WindowsProgramTest,
                           public ::testing::WithParamInterface<PointerCase> {};

TEST_P(WindowsPointerTest, DrawsThePointerUnlessProtectedAgainstTheMouse) {
  auto app = Launch(std::string("[Window]\r\nColor=1\r\n[Protect]\r\nProtect=") +
                    GetParam().protect + "\r\n");
  ASSERT_NE(ExpectCover(app), 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  EXPECT_TRUE(WaitForCursorVisibility(X(), {Width() / 2, Height() / 2}, GetParam().visible));
  EXPECT_TRUE(
      WaitForCursorVisibility(X(), {Width() / 20, Height() - Height() / 20}, GetParam().visible));
}

INSTANTIATE_TEST_SUITE_P(Protection, WindowsPointerTest,
                         ::testing::Values(PointerCase{"None", "none", true},
                                           PointerCase{"Shift", "shift", true},
                                           PointerCase{"Mouse", "mouse", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The settings dialog from the menu, driven by keys: the display-mode list has the focus
// when it opens, Down picks white, Enter is OK and Esc is Cancel.

struct DialogCase {
  const char* name;
  KeySym key;
  Rgb cover_after;
  std::string saved;
  friend void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsDialogTest : public WindowsProgramTest,
                          public ::testing::WithParamInterface<DialogCase> {};

TEST_P(WindowsDialogTest, AppliesOnEnterAndDropsTheChangeOnEscape) {
  auto app = Launch(kBlackShiftFile);
  Window cover = 0, dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsDialog(app, &cover, &dialog));
  PressKey(X(), XK_Down);
  Screenshot("dialog");
  PressKey(X(), GetParam().key);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(GetParam().cover_after)));
  Screenshot("after");

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowsDialogTest,
    ::testing::Values(DialogCase{"EnterIsOk", XK_Return, kWhite, kWhiteShiftFile},
                      DialogCase{"EscapeIsCancel", XK_Escape, kBlack, kBlackShiftFile}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A picture chosen as a user chooses one: the settings dialog's list, its browse button and
// the system's file-open dialog, all by keyboard; OK shows it and the exit saves it.

TEST_F(WindowsProgramTest, PictureChosenThroughTheOpenDialogCoversTheScreenAndIsSaved) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("photo.bmp", QuadrantBmp());
  const std::string picture = WindowsPath(pictures.path() / "photo.bmp");
  auto app = Launch(kBlackShiftFile);
  Window cover = 0, dialog = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsDialog(app, &cover, &dialog));
  // The list has the focus: its fourth entry shows a picture and enables the path and the
  // browse button, the next two stops in the tab order.
  for (int i = 0; i < 3; ++i) PressKey(X(), XK_Down);
  PressKey(X(), XK_Tab);
  PressKey(X(), XK_Tab);
  PressKey(X(), XK_space);
  Window open = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kOpenTitle, &open));
  ASSERT_TRUE(ActivateWindow(X(), open));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), open));
  TypeText(X(), picture);
  Screenshot("open");
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kOpenTitle));

  ASSERT_TRUE(ActivateWindow(X(), dialog));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), dialog));
  Screenshot("chosen");
  // Back from the browse button to the path field, where Enter is the dialog's OK (on the
  // focused browse button Enter would browse again).
  PressKeyHolding(X(), XK_Shift_L, XK_Tab);
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kSettingsTitle));
  EXPECT_TRUE(WaitForPixels(X(), Quadrants()));
  ExpectNoErrorBox(app);

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cover, XK_x));
  ASSERT_TRUE(EndsWithZero(app));
  EXPECT_EQ(ReadWholeFile(SettingsFile(app)),
            "[Window]\r\nColor=3\r\nImageFile=" + picture + "\r\n[Protect]\r\nProtect=shift\r\n");
}

// ---------------------------------------------------------------------------------------
// The about dialog: over the top-most cover, centred, without stopping the cover; Enter is OK.

TEST_F(WindowsProgramTest, AboutDialogShowsOverTheCoverAndClosesOnEnter) {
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
  friend void PrintTo(const DensityCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsDensityTest : public WindowsProgramTest,
                           public ::testing::WithParamInterface<DensityCase> {
 protected:
  void SetUp() override {
    WindowsProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(SetLogPixels(GetParam().dpi));
  }
  // The prefix is shared: the other tests run at 96.
  void TearDown() override {
    EXPECT_TRUE(SetLogPixels(96));
    WindowsProgramTest::TearDown();
  }

  // The client area of `window` is the size laid out at 96 times the display's scale, give or
  // take the pixels the edges' rounding moves.
  static void ExpectScaledClient(Window window, int width, int height) {
    const auto bounds = RootGeometry(X(), window);
    ASSERT_TRUE(bounds.has_value());
    const double scale = GetParam().scale;
    EXPECT_NEAR(bounds->width, width * scale, 3) << bounds->ToString();
    EXPECT_NEAR(bounds->height, height * scale, 3) << bounds->ToString();
  }
};

TEST_P(WindowsDensityTest, DialogsGrowWithTheDisplayAndTheSystemsBoxesShow) {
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
  PressKey(X(), XK_Tab);
  PressKey(X(), XK_Tab);
  PressKey(X(), XK_space);
  Window open = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kOpenTitle, &open));
  ASSERT_TRUE(WaitForClientToCatchUp(X(), open));
  Screenshot("open");
  ASSERT_TRUE(ActivateWindow(X(), open));
  PressKey(X(), XK_Escape);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kOpenTitle));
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

INSTANTIATE_TEST_SUITE_P(Displays, WindowsDensityTest,
                         ::testing::Values(DensityCase{"At96", 96, 1.0},
                                           DensityCase{"At144", 144, 1.5},
                                           DensityCase{"At192", 192, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms::e2e
