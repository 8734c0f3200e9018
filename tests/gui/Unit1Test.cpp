// The cover window's start-up: placement, display modes, protection and their errors.
#include <gtest/gtest.h>

#include "forms/Exceptions.h"
#include "forms/components/HeadStart.h"
#include "forms/graphics/Bitmap.h"
#include "forms/graphics/JPEGImage.h"
#include "forms/graphics/PicturePrefetch.h"
#include "forms/graphics/WICImage.h"
#include "support/BmpWriter.h"
#include "support/CoverFixture.h"
#include "support/JpegWriter.h"
#include "support/TiffWriter.h"

namespace forms::test {
namespace {

// Says that reading the settings file failed. The same text is expected when only the picture
// named in the settings cannot be loaded.
const char kReadError[] = "設定ファイルを読み込む際にエラーが発生しました。";

// Pixels are 0xAARRGGBB, so these are opaque red, green, blue and yellow. The width of 2 is what
// later tests check to see that this picture was loaded.
Raster FourColours() {
  Raster raster = MakeRaster(2, 2);
  raster.At(0, 0) = 0xFFFF0000;
  raster.At(1, 0) = 0xFF00FF00;
  raster.At(0, 1) = 0xFF0000FF;
  raster.At(1, 1) = 0xFFFFFF00;
  return raster;
}

using CoverStartTest = CoverFixture;

TEST_F(CoverStartTest, PlacesTheWindowAtTheDesktopOriginWithThePrimaryScreensSize) {
  StartProgram();
  // Origin and size come from different areas: the corner of the whole desktop, but the extent of
  // the primary screen alone. With a 1920-pixel-wide screen to the left of the primary one, the
  // expected left edge is -1920 while the width stays the primary's.
  EXPECT_EQ(Form1->Left(), GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(Form1->Top(), GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(Form1->Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Form1->Height(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(Form1->BorderStyle(), TFormBorderStyle::bsNone);
  // The picture control always covers the whole window.
  EXPECT_EQ(Form1->Image1->BoundsRect(), (TRect{0, 0, Form1->Width(), Form1->Height()}));
  EXPECT_TRUE(Form1->Image1->Stretch());
  EXPECT_TRUE(Form1->KeyPreview());
}

TEST_F(CoverStartTest, WithoutSettingsFileTheCoverIsBlackAndUnprotected) {
  // SetUp removed any settings file and this test writes none, so start-up has to fall back on its
  // defaults, and without a message.
  StartProgram();
  EXPECT_EQ(Form1->Color(), clBlack);
  EXPECT_FALSE(Form1->Image1->Visible());
  EXPECT_FALSE(Form1->ShiftMenu);
  EXPECT_EQ(Form1->Cursor(), crDefault);
  EXPECT_TRUE(messages.empty());
}

// One stored Color value and the window it must give. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct ColorCase {
  const char* name;
  const char* stored;
  TColor color;
  bool imageVisible;
  friend void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.name; }
};

class CoverColorTest : public CoverFixture, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(CoverColorTest, AppliesTheStoredDisplayMode) {
  WriteSettings(std::string("[Window]\nColor=") + GetParam().stored + "\n");
  StartProgram();
  EXPECT_EQ(Form1->Color(), GetParam().color);
  EXPECT_EQ(Form1->Image1->Visible(), GetParam().imageVisible);
  // No ImageFile is stored, so the graphic stays null even in the cases where the picture control
  // is visible.
  EXPECT_EQ(Form1->Image1->Picture().Graphic(), nullptr);
  EXPECT_TRUE(messages.empty());
}

// Hexadecimal is accepted with either prefix: 0x2 gives the same as 2, and $1 the same as 1. Text
// that is no number ends up black like 0, while a number outside the list selects nothing at all.
// Mode 3 is absent because it needs a picture file; the bitmap and broken-picture tests cover it.
INSTANTIATE_TEST_SUITE_P(
    Modes, CoverColorTest,
    ::testing::Values(ColorCase{"Black", "0", clBlack, false},
                      ColorCase{"White", "1", clWhite, false},
                      ColorCase{"ButtonFace", "2", clBtnFace, false},
                      ColorCase{"HexButtonFace", "0x2", clBtnFace, false},
                      ColorCase{"DollarHexWhite", "$1", clWhite, false},
                      ColorCase{"NotANumber", "two", clBlack, false},
                      // No display mode selected: the layout's colour and an empty picture.
                      ColorCase{"PastTheList", "7", clBtnFace, true},
                      ColorCase{"MinusOne", "-1", clBtnFace, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProtectCase {
  const char* stored;
  bool shiftMenu;
  TCursor cursor;
  friend void PrintTo(const ProtectCase& c, std::ostream* out) { *out << '"' << c.stored << '"'; }
};

class CoverProtectTest : public CoverFixture, public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(CoverProtectTest, AppliesTheStoredProtectionWithExactLetterCase) {
  // Color=7 selects no display mode, so no picture is read and the result depends on the Protect
  // value alone.
  WriteSettings(std::string("[Window]\nColor=7\n[Protect]\nProtect=") + GetParam().stored + "\n");
  StartProgram();
  EXPECT_EQ(Form1->ShiftMenu, GetParam().shiftMenu);
  EXPECT_EQ(Form1->Cursor(), GetParam().cursor);
}

// Only the lower-case spellings count: "Shift" and "MOUSE" leave the window as unprotected as
// "none" or an empty value does.
INSTANTIATE_TEST_SUITE_P(
    Values, CoverProtectTest,
    ::testing::Values(ProtectCase{"none", false, crDefault}, ProtectCase{"shift", true, crDefault},
                      ProtectCase{"mouse", true, crNone}, ProtectCase{"Shift", false, crDefault},
                      ProtectCase{"MOUSE", false, crDefault}, ProtectCase{"", false, crDefault}),
    [](const auto& info) {
      // An empty parameter name is not valid in GoogleTest, so the empty value gets a name of its
      // own. "shift" and "Shift" stay distinct because names are case-sensitive.
      const std::string stored = info.param.stored;
      return stored.empty() ? std::string("Empty") : stored;
    });

TEST_F(CoverStartTest, ShowsAStoredBitmapStretchedOverTheButtonFace) {
  const std::string path = WritePicture("four.bmp", WriteBmp24(FourColours()));
  WriteSettings("[Window]\nColor=3\nImageFile=" + path + "\n[Protect]\nProtect=mouse\n");
  StartProgram();
  // The cast yields null both for no picture and for one of another class, so this proves that the
  // file was loaded and as a bitmap.
  ASSERT_NE(dynamic_cast<TBitmap*>(Form1->Image1->Picture().Graphic()), nullptr);
  EXPECT_EQ(Form1->Image1->Picture().Width(), 2);
  EXPECT_TRUE(Form1->Image1->Visible());
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_TRUE(Form1->ShiftMenu);
  EXPECT_EQ(Form1->Cursor(), crNone);
  EXPECT_TRUE(messages.empty());
}

struct BrokenPictureCase {
  const char* name;
  const char* imageFile;  // "$" stands for the picture folder
  friend void PrintTo(const BrokenPictureCase& c, std::ostream* out) { *out << c.name; }
};

// Each case with and without the head start the program gives its picture's decoding: a file
// the head start refuses is read again by its load, which reports it as before.
class CoverBrokenPictureTest
    : public CoverFixture,
      public ::testing::WithParamInterface<std::tuple<BrokenPictureCase, bool>> {};

// The stored protection holds even when the picture fails: a protection that switched itself
// off while the settings dialog shows it on would be a silent loss.
TEST_P(CoverBrokenPictureTest, ReportsOnceAndKeepsTheStoredProtection) {
  const auto& [picture, headStart] = GetParam();
  // Every case writes all four files and then names at most one of them. photo.png holds a
  // complete, valid bitmap, so only its extension can make the load fail; the other three are too
  // short to hold a picture.
  WritePicture("garbage.bmp", {'B', 'M', 0, 1, 2, 3});
  WritePicture("garbage.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
  WritePicture("photo.png", WriteBmp24(FourColours()));
  WritePicture("clip.wmf", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0});
  std::string imageFile = picture.imageFile;
  // Only the leading $ is replaced: "$/missing.bmp" becomes a file in the picture folder, "$" the
  // folder itself, and "$.v2/photo" a path in a sibling folder whose name ends in ".v2" and which
  // does not exist.
  if (!imageFile.empty() && imageFile[0] == '$') imageFile = pictureFolder + imageFile.substr(1);
  WriteSettings("[Window]\nColor=3\nImageFile=" + imageFile + "\n[Protect]\nProtect=mouse\n");
  StartProgram(headStart);
  // This must stop the test on failure, since the checks below index messages[0]. Exactly one box
  // is expected with the head start too, so a failure met twice is still reported once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].title, "エラー");
  EXPECT_EQ(messages[0].text, kReadError);
  // The picture mode stays in force after the failure: the control is visible but empty, over the
  // button face.
  EXPECT_TRUE(Form1->Image1->Visible());
  EXPECT_EQ(Form1->Image1->Picture().Graphic(), nullptr);
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_TRUE(Form1->ShiftMenu);
  EXPECT_EQ(Form1->Cursor(), crNone);
}

// Nine pictures, each without and with the head start, make 18 tests, such as Missing and
// MissingWithHeadStart. In the two DotBefore cases the last dot belongs to a folder name, so the
// path has no extension at all.
INSTANTIATE_TEST_SUITE_P(
    Pictures, CoverBrokenPictureTest,
    ::testing::Combine(::testing::Values(BrokenPictureCase{"Missing", "$/missing.bmp"},
                                         BrokenPictureCase{"EmptyPath", ""},
                                         BrokenPictureCase{"DotBeforeBackslash",
                                                           "C:\\pictures.v2\\photo"},
                                         BrokenPictureCase{"DotBeforeSlash", "$.v2/photo"},
                                         BrokenPictureCase{"UnregisteredExtension", "$/photo.png"},
                                         BrokenPictureCase{"CorruptData", "$/garbage.bmp"},
                                         BrokenPictureCase{"CorruptTiff", "$/garbage.tif"},
                                         BrokenPictureCase{"Folder", "$"},
                                         BrokenPictureCase{"TruncatedMetafile", "$/clip.wmf"}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "WithHeadStart" : "");
    });

// The program starts decoding its stored picture before the application is up; the picture's
// load takes that decoding over, whatever the format, and none is left behind.
struct HeadStartCase {
  const char* file;
  // The decoder expected for this format. It is also part of the request with which the test looks
  // for a leftover decoding, so it must match the file's extension.
  PictureFileStart start;
  std::vector<std::uint8_t> (*write)(const Raster&);
  friend void PrintTo(const HeadStartCase& c, std::ostream* out) { *out << c.file; }
};

class CoverHeadStartTest : public CoverFixture,
                           public ::testing::WithParamInterface<HeadStartCase> {};

TEST_P(CoverHeadStartTest, TheStoredPicturesLoadTakesItsDecodingOver) {
  const std::string path = WritePicture(GetParam().file, GetParam().write(FourColours()));
  WriteSettings("[Window]\nColor=3\nImageFile=" + path + "\n");
  // The picture and the settings must be on disk by now, because the early start needs both before
  // the forms exist.
  StartProgram(/*headStart=*/true);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Form1->Image1->Picture().Width(), 2);
  // The head start was made for the size the loads decode for, so only a load that took it
  // over leaves none behind.
  ASSERT_NE(backend::HeadStart(), nullptr);
  ASSERT_EQ(backend::HeadStart()->PrimaryScreenPixels(), JPEGDefaults.coverSize);
  // Asks with the same path, size and decoder as the load should have used; an empty answer means
  // that nothing is still waiting.
  EXPECT_FALSE(TakePicturePrefetch(path, JPEGDefaults.coverSize, GetParam().start));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CoverHeadStartTest,
    ::testing::Values(HeadStartCase{"four.bmp", StartBmpFileDecoding,
                                    [](const Raster& r) { return WriteBmp24(r); }},
                      HeadStartCase{"four.tif", StartTiffFileDecoding,
                                    [](const Raster& r) { return WriteTiff({{.picture = r}}); }},
                      HeadStartCase{"four.jpg", StartJpegFileDecoding,
                                    [](const Raster& r) { return WriteJpeg(r); }}),
    [](const auto& info) { return std::string(info.param.file).substr(5); });  // the extension

// The route is chosen by four exact spellings of the extension; the JPEG route leaves the
// window colour alone, the general one turns it to the button face.
struct RouteCase {
  const char* name;
  bool jpegRoute;
  friend void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }
};

class PictureRouteTest : public CoverFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PictureRouteTest, PicksTheRouteByTheExactExtension) {
  // The file holds JPEG data under every name, so the spelling of the extension is the only thing
  // that differs between cases.
  const std::string path = WritePicture(
      GetParam().name, WriteJpeg(FourColours(), JpegOptions{.sampling = JpegSampling::k444}));
  StartProgram();
  // White differs from the button face, so the final colour tells the routes apart: still white
  // after the JPEG route, changed after the general one.
  Form1->ShowColor(clWhite);
  Form1->Image1->SetVisible(true);
  Form1->LoadPicture(path, path);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic()), nullptr);
  EXPECT_EQ(Form1->Color(), GetParam().jpegRoute ? clWhite : clBtnFace);
}

INSTANTIATE_TEST_SUITE_P(Extensions, PictureRouteTest,
                         ::testing::Values(RouteCase{"a.jpg", true}, RouteCase{"a.JPG", true},
                                           RouteCase{"a.jpeg", true}, RouteCase{"a.JPEG", true},
                                           RouteCase{"a.Jpg", false}, RouteCase{"a.JPeG", false},
                                           RouteCase{"a.jPG", false}),
                         [](const auto& info) {
                           // Drops "a.", since a dot is not allowed in a test name, and adds the
                           // index: "a.jpg" becomes jpg0 and "a.JPG" becomes JPG1. The names then
                           // differ by more than letter case.
                           std::string name = info.param.name;
                           return name.substr(2) + std::to_string(info.index);
                         });

TEST_F(CoverStartTest, TheTestPathPicksTheRouteAndTheFileIsWhatIsDecoded) {
  const std::string jpeg = WritePicture("real.jpg", WriteJpeg(FourColours()));
  StartProgram();
  // A .bmp test path sends a JPEG file down the general route, which goes by the file's
  // own extension and decodes it.
  Form1->LoadPicture("chosen.bmp", jpeg);
  EXPECT_NE(dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic()), nullptr);
  EXPECT_EQ(Form1->Color(), clBtnFace);
}

TEST_F(CoverStartTest, AFailedLoadKeepsThePreviousPicture) {
  const std::string good = WritePicture("good.bmp", WriteBmp24(FourColours()));
  const std::string bad = WritePicture("bad.jpg", {0xFF, 0xD8, 0xFF, 0x00});
  StartProgram();
  Form1->LoadPicture(good, good);
  // Kept as a pointer so that the check below demands the very same object, not merely an equal
  // picture.
  const TGraphic* before = Form1->Image1->Picture().Graphic();
  ASSERT_NE(before, nullptr);
  // The successful load went down the general route and left the button face. Black makes it
  // visible if a failed load touches the colour.
  Form1->ShowColor(clBlack);
  // The two failures cover both routes: bad.jpg takes the JPEG one, and good.bmp.tif, which does
  // not exist, the general one. The latter may therefore change the colour only once its load has
  // succeeded.
  EXPECT_THROW(Form1->LoadPicture(bad, bad), EInvalidGraphic);
  EXPECT_THROW(Form1->LoadPicture(good + ".tif", good + ".tif"), Exception);
  EXPECT_EQ(Form1->Image1->Picture().Graphic(), before);
  EXPECT_EQ(Form1->Color(), clBlack);
}

}  // namespace
}  // namespace forms::test
