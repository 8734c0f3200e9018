// The cover window as a user meets it: the real program on an X server with a window manager,
// judged by the pixels on screen, the pointer image, its windows and its exit status.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/FirstScreenCover.h"
#include "support/Input.h"
#include "support/PlainWindow.h"
#include "support/ProgramTest.h"
#include "support/QuadrantPicture.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

// Launches the real program with a given settings text and compares the screen with what that text
// should give. A Shows value names the expected content, and the fixture turns it into sample
// points with colours. The tests follow one path: write pictures to a temporary folder where
// needed, launch, wait for the cover, then check pixels, pointer, windows or exit status. The
// screen changes some time after the call that causes it, so pixels and pointer are waited for,
// not read once.
enum class Shows { kBlack, kWhite, kButtonFace, kPicture };

// Base of the case tables and single tests below. It maps a Shows value to pixels and gives
// positions as fractions of the screen, so no test depends on one resolution for them.
class CoverTest : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;

  // A little inside each corner, and on both sides of the centre lines, clear of any
  // smoothing a scaler may apply across a quadrant boundary; and the first and last pixel.
  static std::vector<ExpectedPixel> Quadrants() {
    auto points = StretchedQuadrants(Width(), Height());
    // The two extreme pixels catch a picture stretched one pixel short: on a 1024 by 768 screen
    // the last one is (1023, 767).
    points.push_back({{0, 0}, kRed, "origin pixel"});
    points.push_back({{Width() - 1, Height() - 1}, kYellow, "last pixel"});
    return points;
  }

  // A colour mode expects one colour at each sampled point, a picture its four quadrants. The
  // button-face colour comes from a call, while black and white are constants.
  std::vector<ExpectedPixel> Expected(Shows shows) const {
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
    // Each enumerator returns above, so only a value outside the enumeration gets here.
    return {};
  }

  static Point Centre() { return {Width() / 2, Height() / 2}; }
  // A place on the cover clear of a menu at the origin and of a centred dialog.
  static Point LowerRight() { return {Width() * 7 / 8, Height() * 7 / 8}; }
};

// ---------------------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  // No value means that the program starts without a settings file, which is not the same case as
  // a file with an unknown index: the first expects black, the second the button-face colour.
  std::optional<std::string> settings;
  Shows shows;
  Runs runs;
};

class CoverModeTest : public ProgramCaseTest<CoverTest, ModeCase> {};

// The window is waited for before its pixels, because a window can exist before it is painted. The
// last check catches a program that paints its cover and then ends.
TEST_P(CoverModeTest, FillsTheScreenWithTheModesColour) {
  auto app = Launch(Param().settings);
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Expected(Param().shows)));
  Screenshot("cover");
  ExpectNoErrorBox(app);
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

// Short names for the tables below; the Black row is the one that uses the second.
constexpr auto kEverywhere = Runs::kEverywhere;
constexpr auto kAndShortRun = Runs::kEverywhereAndShortRun;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Modes, CoverModeTest, ::testing::ValuesIn(OnPrograms<ModeCase>({
  {"NoSettingsFile", std::nullopt,                  Shows::kBlack,      kEverywhere},
  {"Black",          "[Window]\nColor=0\n",           Shows::kBlack,      kAndShortRun},
  {"White",          "[Window]\nColor=1\n",           Shows::kWhite,      kEverywhere},
  {"ButtonFace",     "[Window]\nColor=2\n",           Shows::kButtonFace, kEverywhere},
  {"UnknownIndex",   "[Window]\nColor=7\n",           Shows::kButtonFace, kEverywhere},
  {"CrLfAndSpaces",  "[Window]\r\n  Color = 1 \r\n",  Shows::kWhite,      kEverywhere}})),
  ProgramCaseName());
// clang-format on

// ---------------------------------------------------------------------------------------

// The first frame over the screen, before the toolkit has finished starting, is already the
// mode's own content: the starting cover shows the colour, a picture has none in another
// colour. Once the cover is up, nothing of the start is left over it.
struct StartCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  // Colour difference allowed per sample: 0 for the plain colours, 24 for the JPEG, whose lossy
  // coding shifts them.
  int tolerance;
  // GoogleTest finds this overload by argument-dependent lookup and prints the case's name where
  // it would otherwise dump the bytes of the struct.
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

// Takes its parameter straight from GoogleTest and not through ProgramCaseTest, as these cases
// have no Runs value.
class CoverFirstFrameTest : public CoverTest, public ::testing::WithParamInterface<StartCase> {};

// Checks two moments with the same expected pixels: the first frame over the whole screen, then
// the settled cover. A start that flashes another colour fails the first half even if the cover
// ends up right.
TEST_P(CoverFirstFrameTest, FirstShowsTheModesContentThenLeavesOnlyTheCover) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("photo.jpg", QuadrantJpeg());
  const auto expected = Expected(GetParam().shows);
  // Only the positions go to the watcher. The colours it returns are matched by index below, so
  // both lists must keep the same order.
  std::vector<Point> points;
  for (const auto& pixel : expected) points.push_back(pixel.at);

  // Has to exist before the launch: a watcher made afterwards could miss the first frame.
  FirstScreenCover first;
  auto app =
      Launch(GetParam().settings ? std::optional(Settings(*GetParam().settings, pictures.path()))
                                 : std::nullopt);
  const auto seen = first.Wait(points);
  // Fatal, because the loop below reads the colours out of this optional.
  ASSERT_TRUE(seen.has_value()) << "no window was mapped over the whole screen";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Near((*seen)[i], expected[i].colour, GetParam().tolerance))
        << "first frame, " << expected[i].where << ": expected " << expected[i].colour.ToString()
        << ", seen " << (*seen)[i].ToString();
  }

  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), expected, GetParam().tolerance));
  // Override-redirect windows bypass the window manager, so one of screen size left from the start
  // could lie over the cover. It may go a little after the cover appears, hence up to 5 seconds of
  // polling.
  EXPECT_TRUE(
      PollUntil(Millis{5000}, [&] { return ScreenSizedOverrideRedirectWindows(X()).empty(); }))
      << "a window of the start is still over the cover\n"
      << DescribeWindows(X());
  ExpectNoErrorBox(app);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CoverFirstFrameTest,
    ::testing::Values(StartCase{"NoSettingsFile", std::nullopt, Shows::kBlack, 0},
                      StartCase{"White", "[Window]\nColor=1\n[Protect]\nProtect=mouse\n",
                                Shows::kWhite, 0},
                      StartCase{"ButtonFace", "[Window]\nColor=2\n", Shows::kButtonFace, 0},
                      StartCase{"JpegPicture", "[Window]\nColor=3\nImageFile={dir}/photo.jpg\n",
                                Shows::kPicture, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct PictureCase {
  const char* name;
  // May include a folder, as in "v1.2/photo.bmp", where the dot in the folder name must not be
  // taken for the start of the extension.
  const char* file_name;
  // Called in the test body, so building the case table does not yet make any picture.
  std::function<std::string()> bytes;
  int tolerance;  // 0 for lossless pictures
  Runs runs;
};

class CoverPictureTest : public ProgramCaseTest<CoverTest, PictureCase> {};

// Writes the same four quadrants under different names and formats, so a failing row points at its
// extension or decoder. "photo.Jpg" matters here: LoadPicture's list of exact JPEG spellings lacks
// it, so it loads by its registered extension, yet must look like "photo.jpg".
TEST_P(CoverPictureTest, StretchesThePictureOverTheWholeScreen) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile(Param().file_name, Param().bytes());
  auto app =
      Launch(Settings(std::string("[Window]\nColor=3\nImageFile={dir}/") + Param().file_name + "\n",
                      pictures.path()));
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Quadrants(), Param().tolerance));
  Screenshot("picture");
  ExpectNoErrorBox(app);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, CoverPictureTest, ::testing::ValuesIn(OnPrograms<PictureCase>({
  {"Bmp",              "photo.bmp",      QuadrantBmp,  0,  kEverywhere},
  {"BmpCapitals",      "PHOTO.BMP",      QuadrantBmp,  0,  kEverywhere},
  {"BmpMixedCase",     "photo.Bmp",      QuadrantBmp,  0,  kEverywhere},
  {"Jpg",              "photo.jpg",      QuadrantJpeg, 24, kEverywhere},
  {"JpgCapitals",      "photo.JPG",      QuadrantJpeg, 24, kEverywhere},
  {"JpgMixedCase",     "photo.Jpg",      QuadrantJpeg, 24, kEverywhere},
  {"Jpeg",             "photo.jpeg",     QuadrantJpeg, 24, kEverywhere},
  {"Tif",              "photo.tif",      QuadrantTiff, 0,  kEverywhere},
  {"Tiff",             "photo.TIFF",     QuadrantTiff, 0,  kEverywhere},
  {"DotsInFolderName", "v1.2/photo.bmp", QuadrantBmp,  0,  kEverywhere}})),
  ProgramCaseName());
// clang-format on

// ---------------------------------------------------------------------------------------

struct PointerCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  // False just for the rows with Protect=mouse in exactly that spelling. Shift protection keeps
  // the pointer, and so does "Mouse", which is no known value.
  bool visible;
  Runs runs;
};

class CoverPointerTest : public ProgramCaseTest<CoverTest, PointerCase> {};

TEST_P(CoverPointerTest, DrawsThePointerUnlessProtectedAgainstTheMouse) {
  TempFolder pictures("orvanta-e2e-pictures");
  // A lossless format, so the picture row can share the pixel check that passes no tolerance.
  pictures.WriteFile("photo.bmp", QuadrantBmp());
  auto app = Launch(Param().settings ? std::optional(Settings(*Param().settings, pictures.path()))
                                     : std::nullopt);
  ASSERT_NE(ExpectCover(app), 0u);
  ASSERT_TRUE(WaitForPixels(X(), Expected(Param().shows)));
  // Two distant places are tried, the centre and the lower left, because a pointer hidden at one
  // spot does not prove it hidden over the whole cover. At 1024 by 768 they are (512, 384) and
  // (51, 730).
  EXPECT_TRUE(WaitForCursorVisibility(X(), Centre(), Param().visible));
  EXPECT_TRUE(
      WaitForCursorVisibility(X(), {Width() / 20, Height() - Height() / 20}, Param().visible));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Protection, CoverPointerTest, ::testing::ValuesIn(OnPrograms<PointerCase>({
  {"NoSettingsFile",         std::nullopt,                                   Shows::kBlack,
   true,  kEverywhere},
  {"None",                   "[Window]\nColor=1\n[Protect]\nProtect=none\n",  Shows::kWhite,
   true,  kEverywhere},
  {"Shift",                  "[Window]\nColor=1\n[Protect]\nProtect=shift\n", Shows::kWhite,
   true,  kEverywhere},
  {"MouseOverColour",        "[Window]\nColor=1\n[Protect]\nProtect=mouse\n", Shows::kWhite,
   false, kEverywhere},
  {"MouseOverPicture",
   "[Window]\nColor=3\nImageFile={dir}/photo.bmp\n[Protect]\nProtect=mouse\n",  Shows::kPicture,
   false, kEverywhere},
  {"MouseWithUnknownIndex",  "[Window]\nColor=7\n[Protect]\nProtect=mouse\n", Shows::kButtonFace,
   false, kEverywhere},
  {"MouseInOtherLetterCase", "[Window]\nColor=1\n[Protect]\nProtect=Mouse\n", Shows::kWhite,
   true,  kEverywhere}})),
  ProgramCaseName());
// clang-format on

// ---------------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  const char* image_file;  // ImageFile value; "{dir}" is the picture folder
  // Written to the picture folder before the launch; empty where the path itself is the fault. The
  // files "photo.png" and "photo" hold a valid bitmap, so those rows fail by their names alone,
  // while the corrupt ones fail by their content.
  std::vector<NamedFile> files;
  Runs runs;
};

class CoverErrorTest : public ProgramCaseTest<CoverTest, ErrorCase> {};

// Each row stores mode 3 with an unusable picture plus mouse protection. The box must come once,
// and the start-up must then go on to apply the protection, although the display mode before it
// failed.
TEST_P(CoverErrorTest, ShowsTheErrorBoxThenTheButtonFaceWithTheStoredProtection) {
  TempFolder pictures("orvanta-e2e-pictures");
  for (const auto& [name, bytes] : Param().files) pictures.WriteFile(name, bytes);
  auto app = Launch(Settings(std::string("[Window]\nColor=3\nImageFile=") + Param().image_file +
                                 "\n[Protect]\nProtect=mouse\n",
                             pictures.path()));
  // A fatal failure inside a helper leaves only the helper; the macro makes it end this test as
  // well, before the later checks wait for a cover that cannot come.
  ASSERT_NO_FATAL_FAILURE(ConfirmBox(app, kErrorTitle));

  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(ButtonFace())));
  Screenshot("after-box");
  ExpectNoErrorBox(app);  // shown once only
  // The stored "mouse" protection holds after a failed load: no pointer over the cover.
  EXPECT_TRUE(WaitForCursorVisibility(X(), LowerRight(), false));
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CoverErrorTest,
    ::testing::ValuesIn(OnPrograms<ErrorCase>({
        {"MissingFile", "{dir}/missing.bmp", {}, kEverywhere},
        {"BackslashAfterTheLastDot", "C:\\pictures.v2\\photo", {}, kEverywhere},
        {"EmptyPath", "", {}, kEverywhere},
        {"UnregisteredExtension", "{dir}/photo.png", {{"photo.png", QuadrantBmp()}}, kEverywhere},
        {"NoExtension", "{dir}/photo", {{"photo", QuadrantBmp()}}, kEverywhere},
        {"CorruptBmp", "{dir}/photo.bmp", {{"photo.bmp", "BM this is no bitmap"}}, kEverywhere},
        {"CorruptJpeg", "{dir}/photo.jpg", {{"photo.jpg", "\xff\xd8\xff garbage"}}, kEverywhere},
        {"CorruptMetafile", "{dir}/photo.wmf", {{"photo.wmf", "not a metafile"}}, kEverywhere},
    })),
    ProgramCaseName());

// The end of the session while the start-up's error box waits: nobody is there to answer it.
// The box ends at once, the forms are made without showing another box, and the close saves
// the settings as every close does.
TEST_F(CoverTest, AnEndRequestDuringTheStartUpErrorBoxEndsTheBoxAndTheProgram) {
  TempFolder folder("orvanta-e2e-settings");
  // The folder stays empty, so the load is sure to fail and bring up the box.
  auto app = Launch(Settings("[Window]\nColor=3\nImageFile={dir}/missing.jpg\n", folder.path()));
  Window box = 0;
  // The end request must find the box already up; sent earlier, it would test an ordinary
  // start-up.
  ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
  app.Terminate();
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running with the box up\n"
                                  << DescribeWindows(X()) << app.Output();
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  // A picture that could not be shown must not cost the user the settings: the mode and the full
  // path are expected back in the file, not a fallback colour.
  const std::string saved = ReadWholeFile(app.folder() / "orvanta.ini");
  EXPECT_NE(saved.find("Color=3"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ImageFile=" + (folder.path() / "missing.jpg").string()), std::string::npos)
      << saved;
}

// ---------------------------------------------------------------------------------------

TEST_F(CoverTest, StaysAboveAnOrdinaryWindowOpenedAndActivatedLater) {
  auto app = Launch("[Window]\nColor=1\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));

  // Red on a white cover, so any part of this window that shows through is seen in the pixels.
  PlainWindow other(X(), {200, 150, 400, 300}, kRed, "ordinary window");
  ASSERT_TRUE(other.WaitUntilManaged());
  // Activating a window normally raises it, which makes this the moment when the cover could lose
  // its place on top.
  ASSERT_TRUE(ActivateWindow(X(), other.id()));

  // The window manager lists its clients here from bottom to top, so a later position means a
  // higher window.
  const auto stacking = ListProperty(X(), X().Root(), "_NET_CLIENT_LIST_STACKING");
  const auto cover_at = std::find(stacking.begin(), stacking.end(), cover);
  const auto other_at = std::find(stacking.begin(), stacking.end(), other.id());
  ASSERT_NE(cover_at, stacking.end()) << "the cover is not a managed client";
  ASSERT_NE(other_at, stacking.end());
  EXPECT_GT(cover_at, other_at) << "the window manager stacks the cover below";
  // The list above is the window manager's own account; this compares the order the X server
  // really uses.
  EXPECT_GT(StackingIndex(X(), cover), StackingIndex(X(), other.id()))
      << "the server stacks the cover below";
  // The window was asked for at (200, 150) with a size of 400 by 300, so (201, 151) lies just
  // inside its corner and (400, 300) at its middle.
  EXPECT_TRUE(WaitForPixels(X(), {{{400, 300}, kWhite, "where the ordinary window lies"},
                                  {{201, 151}, kWhite, "its top-left corner"}}));
}

// ---------------------------------------------------------------------------------------

struct ExitCase {
  const char* name;
  // How the close is requested; each route has to lead to the same clean exit status.
  CloseBy route;
  friend void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }
};

class CoverExitTest : public CoverTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CoverExitTest, EndsWithStatusZero) {
  auto app = Launch("[Window]\nColor=1\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  // Waiting for the painted cover makes the request reach a program that has finished its display,
  // not one still starting.
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  ASSERT_NO_FATAL_FAILURE(RequestClose(app, cover, GetParam().route));
  EXPECT_TRUE(EndsWithZero(app));
}

INSTANTIATE_TEST_SUITE_P(Requests, CoverExitTest,
                         ::testing::Values(ExitCase{"CloseViaWindowManager",
                                                    CloseBy::kWindowManager},
                                           ExitCase{"DeleteWindow", CloseBy::kDeleteWindow},
                                           ExitCase{"Sigterm", CloseBy::kSigterm}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(CoverTest, ReadsTheSettingsBesideTheProgramWhateverItsNameAndWorkingFolder) {
  LaunchOptions options;
  // Differs from the usual program name, so a settings name derived from the program file's name
  // would find nothing.
  options.file_name = "cover-tool";
  // White is chosen because both wrong outcomes look black: the decoy below says Color=0, and a
  // start without settings is black too.
  options.settings = "[Window]\nColor=1\n";
  // A decoy in the folder it is started from: reading this one would show black.
  options.working_folder_files = {{"orvanta.ini", "[Window]\nColor=0\n"}};
  auto app = Launch(options);
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
}

}  // namespace
}  // namespace forms::e2e
