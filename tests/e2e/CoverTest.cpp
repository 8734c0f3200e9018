// The cover window as a user meets it: the real program on an X server with a window manager,
// judged by the pixels on screen, the pointer image, its windows and its exit status.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/FirstScreenCover.h"
#include "support/Input.h"
#include "support/PlainWindow.h"
#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/QuadrantPicture.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/TestBmp.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"
namespace forms::e2e {
namespace {

const std::string kErrorTitle = "エラー";

enum class Shows { kBlack, kWhite, kButtonFace, kPicture };

// Settings text with the picture folder written in for "{dir}".
std::string Settings(std::string text, const std::filesystem::path& pictures) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, pictures.string());
  }
  return text;
}

class CoverTest : public DesktopTest {
 protected:
  ProgramUnderTest Launch(std::optional<std::string> settings,
                          const std::string& file_name = "orvanta") {
    LaunchOptions options;
    options.file_name = file_name;
    options.settings = std::move(settings);
    return ProgramUnderTest(X(), ORVANTA_PROGRAM, options);
  }

  std::vector<ExpectedPixel> Everywhere(Rgb colour) const {
    return UniformPixels(Width(), Height(), colour);
  }

  // A little inside each corner, and on both sides of the centre lines, clear of any
  // smoothing a scaler may apply across a quadrant boundary.
  std::vector<ExpectedPixel> Quadrants() const {
    const int w = Width();
    const int h = Height();
    const int ix = w / 50;
    const int iy = h / 50;
    const int dx = w * 8 / 100;
    const int dy = h * 8 / 100;
    return {
        {{0, 0}, kRed, "origin pixel"},
        {{ix, iy}, kRed, "top-left corner"},
        {{w - 1 - ix, iy}, kGreen, "top-right corner"},
        {{ix, h - 1 - iy}, kBlue, "bottom-left corner"},
        {{w - 1 - ix, h - 1 - iy}, kYellow, "bottom-right corner"},
        {{w - 1, h - 1}, kYellow, "last pixel"},
        {{w / 2 - dx, h / 2 - dy}, kRed, "above left of the centre"},
        {{w / 2 + dx, h / 2 - dy}, kGreen, "above right of the centre"},
        {{w / 2 - dx, h / 2 + dy}, kBlue, "below left of the centre"},
        {{w / 2 + dx, h / 2 + dy}, kYellow, "below right of the centre"},
    };
  }

  std::vector<ExpectedPixel> Expected(Shows shows) const {
    switch (shows) {
      case Shows::kBlack:
        return Everywhere(kBlack);
      case Shows::kWhite:
        return Everywhere(kWhite);
      case Shows::kButtonFace:
        return Everywhere(QtButtonFace());
      case Shows::kPicture:
        return Quadrants();
    }
    return {};
  }

  // Waits for the cover and checks it is a borderless stay-on-top window over the screen.
  Window ExpectCover(ProgramUnderTest& app) {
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

  // The error box is shown while the settings are applied, before the cover is drawn, so
  // once the cover shows its content a box that was going to come would be there.
  void ExpectNoErrorBox(ProgramUnderTest& app) {
    EXPECT_EQ(app.WindowTitled(kErrorTitle), std::nullopt) << "an error box is shown\n"
                                                           << DescribeWindows(X());
  }

  Point Centre() const { return {Width() / 2, Height() / 2}; }
};

// ---------------------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  friend void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }
};

class CoverModeTest : public CoverTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CoverModeTest, FillsTheScreenWithTheModesColour) {
  auto app = Launch(GetParam().settings);
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Expected(GetParam().shows)));
  ExpectNoErrorBox(app);
  EXPECT_TRUE(app.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CoverModeTest,
    ::testing::Values(ModeCase{"NoSettingsFile", std::nullopt, Shows::kBlack},
                      ModeCase{"Black", "[Window]\nColor=0\n", Shows::kBlack},
                      ModeCase{"White", "[Window]\nColor=1\n", Shows::kWhite},
                      ModeCase{"ButtonFace", "[Window]\nColor=2\n", Shows::kButtonFace},
                      ModeCase{"UnknownIndex", "[Window]\nColor=7\n", Shows::kButtonFace},
                      ModeCase{"CrLfAndSpaces", "[Window]\r\n  Color = 1 \r\n", Shows::kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

// The first frame over the screen, before the toolkit has finished starting, is already the
// mode's own content: the starting cover shows the colour, a picture has none in another
// colour. Once the cover is up, nothing of the start is left over it.
struct StartCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  int tolerance;
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class CoverFirstFrameTest : public CoverTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CoverFirstFrameTest, FirstShowsTheModesContentThenLeavesOnlyTheCover) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("photo.jpg", QuadrantJpeg());
  const auto expected = Expected(GetParam().shows);
  std::vector<Point> points;
  for (const auto& pixel : expected) points.push_back(pixel.at);

  FirstScreenCover first;
  auto app =
      Launch(GetParam().settings ? std::optional(Settings(*GetParam().settings, pictures.path()))
                                 : std::nullopt);
  const auto seen = first.Wait(points);
  ASSERT_TRUE(seen.has_value()) << "no window was mapped over the whole screen";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Near((*seen)[i], expected[i].colour, GetParam().tolerance))
        << "first frame, " << expected[i].where << ": expected " << expected[i].colour.ToString()
        << ", seen " << (*seen)[i].ToString();
  }

  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), expected, GetParam().tolerance));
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
  const char* file_name;
  std::function<std::string()> bytes;
  int tolerance;  // 0 for lossless pictures
  friend void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }
};

class CoverPictureTest : public CoverTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(CoverPictureTest, StretchesThePictureOverTheWholeScreen) {
  const std::string bytes = GetParam().bytes();
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile(GetParam().file_name, bytes);
  auto app = Launch(
      Settings(std::string("[Window]\nColor=3\nImageFile={dir}/") + GetParam().file_name + "\n",
               pictures.path()));
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Quadrants(), GetParam().tolerance));
  ExpectNoErrorBox(app);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CoverPictureTest,
    ::testing::Values(PictureCase{"Bmp", "photo.bmp", QuadrantBmp, 0},
                      PictureCase{"BmpCapitals", "PHOTO.BMP", QuadrantBmp, 0},
                      PictureCase{"BmpMixedCase", "photo.Bmp", QuadrantBmp, 0},
                      PictureCase{"Jpg", "photo.jpg", QuadrantJpeg, 24},
                      PictureCase{"JpgCapitals", "photo.JPG", QuadrantJpeg, 24},
                      PictureCase{"JpgMixedCase", "photo.Jpg", QuadrantJpeg, 24},
                      PictureCase{"Jpeg", "photo.jpeg", QuadrantJpeg, 24},
                      PictureCase{"Tif", "photo.tif", QuadrantTiff, 0},
                      PictureCase{"Tiff", "photo.TIFF", QuadrantTiff, 0},
                      PictureCase{"DotsInFolderName", "v1.2/photo.bmp", QuadrantBmp, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct PointerCase {
  const char* name;
  std::optional<std::string> settings;
  Shows shows;
  bool visible;
  friend void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }
};

class CoverPointerTest : public CoverTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(CoverPointerTest, DrawsThePointerUnlessProtectedAgainstTheMouse) {
  TempFolder pictures("orvanta-e2e-pictures");
  pictures.WriteFile("photo.bmp", QuadrantBmp());
  auto app =
      Launch(GetParam().settings ? std::optional(Settings(*GetParam().settings, pictures.path()))
                                 : std::nullopt);
  ASSERT_NE(ExpectCover(app), 0u);
  ASSERT_TRUE(WaitForPixels(X(), Expected(GetParam().shows)));
  EXPECT_TRUE(WaitForCursorVisibility(X(), Centre(), GetParam().visible));
  EXPECT_TRUE(
      WaitForCursorVisibility(X(), {Width() / 20, Height() - Height() / 20}, GetParam().visible));
}

INSTANTIATE_TEST_SUITE_P(
    Protection, CoverPointerTest,
    ::testing::Values(
        PointerCase{"NoSettingsFile", std::nullopt, Shows::kBlack, true},
        PointerCase{"None", "[Window]\nColor=1\n[Protect]\nProtect=none\n", Shows::kWhite, true},
        PointerCase{"Shift", "[Window]\nColor=1\n[Protect]\nProtect=shift\n", Shows::kWhite, true},
        PointerCase{"MouseOverColour", "[Window]\nColor=1\n[Protect]\nProtect=mouse\n",
                    Shows::kWhite, false},
        PointerCase{"MouseOverPicture",
                    "[Window]\nColor=3\nImageFile={dir}/photo.bmp\n[Protect]\nProtect=mouse\n",
                    Shows::kPicture, false},
        PointerCase{"MouseWithUnknownIndex", "[Window]\nColor=7\n[Protect]\nProtect=mouse\n",
                    Shows::kButtonFace, false},
        PointerCase{"MouseInOtherLetterCase", "[Window]\nColor=1\n[Protect]\nProtect=Mouse\n",
                    Shows::kWhite, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  const char* image_file;  // ImageFile value; "{dir}" is the picture folder
  std::vector<NamedFile> files;
  friend void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }
};

class CoverErrorTest : public CoverTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CoverErrorTest, ShowsTheErrorBoxThenTheButtonFaceWithTheStoredProtection) {
  TempFolder pictures("orvanta-e2e-pictures");
  for (const auto& [name, bytes] : GetParam().files) pictures.WriteFile(name, bytes);
  auto app = Launch(Settings(std::string("[Window]\nColor=3\nImageFile=") + GetParam().image_file +
                                 "\n[Protect]\nProtect=mouse\n",
                             pictures.path()));
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
  ASSERT_TRUE(ActivateWindow(X(), box));
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(kErrorTitle));

  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(QtButtonFace())));
  ExpectNoErrorBox(app);  // shown once only
  // The stored "mouse" protection holds after a failed load: no pointer over the cover.
  EXPECT_TRUE(WaitForCursorVisibility(X(), Centre(), false));
  EXPECT_TRUE(app.IsRunning()) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CoverErrorTest,
    ::testing::Values(
        ErrorCase{"MissingFile", "{dir}/missing.bmp", {}},
        ErrorCase{"BackslashAfterTheLastDot", "C:\\pictures.v2\\photo", {}},
        ErrorCase{"EmptyPath", "", {}},
        ErrorCase{"UnregisteredExtension", "{dir}/photo.png", {{"photo.png", QuadrantBmp()}}},
        ErrorCase{"NoExtension", "{dir}/photo", {{"photo", QuadrantBmp()}}},
        ErrorCase{"CorruptBmp", "{dir}/photo.bmp", {{"photo.bmp", "BM this is no bitmap"}}},
        ErrorCase{"CorruptJpeg", "{dir}/photo.jpg", {{"photo.jpg", "\xff\xd8\xff garbage"}}},
        ErrorCase{"CorruptMetafile", "{dir}/photo.wmf", {{"photo.wmf", "not a metafile"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of the session while the start-up's error box waits: nobody is there to answer it.
// The box ends at once, the forms are made without showing another box, and the close saves
// the settings as every close does.
TEST_F(CoverTest, AnEndRequestDuringTheStartUpErrorBoxEndsTheBoxAndTheProgram) {
  TempFolder folder("orvanta-e2e-settings");
  auto app = Launch(Settings("[Window]\nColor=3\nImageFile={dir}/missing.jpg\n", folder.path()));
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
  app.Terminate();
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running with the box up\n"
                                  << DescribeWindows(X()) << app.Output();
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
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

  PlainWindow other(X(), {200, 150, 400, 300}, kRed, "ordinary window");
  ASSERT_TRUE(other.WaitUntilManaged());
  ASSERT_TRUE(ActivateWindow(X(), other.id()));

  const auto stacking = ListProperty(X(), X().Root(), "_NET_CLIENT_LIST_STACKING");
  const auto cover_at = std::find(stacking.begin(), stacking.end(), cover);
  const auto other_at = std::find(stacking.begin(), stacking.end(), other.id());
  ASSERT_NE(cover_at, stacking.end()) << "the cover is not a managed client";
  ASSERT_NE(other_at, stacking.end());
  EXPECT_GT(cover_at, other_at) << "the window manager stacks the cover below";
  EXPECT_GT(StackingIndex(X(), cover), StackingIndex(X(), other.id()))
      << "the server stacks the cover below";
  EXPECT_TRUE(WaitForPixels(X(), {{{400, 300}, kWhite, "where the ordinary window lies"},
                                  {{201, 151}, kWhite, "its top-left corner"}}));
}

// ---------------------------------------------------------------------------------------

struct ExitCase {
  const char* name;
  std::function<void(const XConnection&, ProgramUnderTest&, Window)> ask;
  friend void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }
};

class CoverExitTest : public CoverTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CoverExitTest, EndsWithStatusZero) {
  auto app = Launch("[Window]\nColor=1\n");
  const Window cover = ExpectCover(app);
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
  GetParam().ask(X(), app, cover);
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after the request\n" << app.Output();
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CoverExitTest,
    ::testing::Values(ExitCase{"CloseViaWindowManager",
                               [](const XConnection& x, ProgramUnderTest&, Window w) {
                                 RequestCloseViaWindowManager(x, w);
                               }},
                      ExitCase{"DeleteWindow", [](const XConnection& x, ProgramUnderTest&,
                                                  Window w) { SendDeleteWindow(x, w); }},
                      ExitCase{"Sigterm", [](const XConnection&, ProgramUnderTest& app,
                                             Window) { app.Terminate(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(CoverTest, ReadsTheSettingsBesideTheProgramWhateverItsNameAndWorkingFolder) {
  LaunchOptions options;
  options.file_name = "cover-tool";
  options.settings = "[Window]\nColor=1\n";
  // A decoy in the folder it is started from: reading this one would show black.
  options.working_folder_files = {{"orvanta.ini", "[Window]\nColor=0\n"}};
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  ASSERT_NE(ExpectCover(app), 0u);
  EXPECT_TRUE(WaitForPixels(X(), Everywhere(kWhite)));
}

}  // namespace
}  // namespace forms::e2e
