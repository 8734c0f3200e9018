// The settings dialog and the save at close: loading, OK, Cancel, the menu keeping the list
// in step, and what the close writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/graphics/Bitmap.h"
#include "forms/graphics/JPEGImage.h"
#include "src/Unit3.h"
#include "src/settings_file.h"
#include "support/BmpWriter.h"
#include "support/CoverFixture.h"
#include "support/JpegWriter.h"

namespace forms::test {
namespace {

// Returns the bytes unchanged, so that tests can tell "\r\n" from "\n". A file that cannot be
// opened gives an empty string rather than an error.
std::string ReadSettings() {
  std::ifstream file(SettingsFilePath(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Numbers the protections as SavedProtect does: 1 none, 2 shift, 3 mouse. It also answers 1 when
// no button is checked.
int CheckedRadio() {
  return Form3->RadioButton3->Checked() ? 3 : Form3->RadioButton2->Checked() ? 2 : 1;
}

// Drives the settings dialog through its handlers as a user would, with the open-picture hook
// answering in place of a file dialog. Tests call Start() with the file's text, change controls
// with Pick() and the Handle methods, confirm or discard, and then look at the cover, `messages`
// and the file.
class SettingsDialogTest : public CoverFixture {
 protected:
  void SetUp() override {
    CoverFixture::SetUp();
    // Reads `browseAnswer` at each call, so a test can change the answer between two clicks. The
    // hook captures `this` and has to be removed in TearDown().
    previousOpenHook_ = SetOpenPictureHook([this](const std::string&) { return browseAnswer; });
  }
  void TearDown() override {
    SetOpenPictureHook(std::move(previousOpenHook_));
    CoverFixture::TearDown();
  }
  void Start(const std::string& settings) {
    WriteSettings(settings);
    StartProgram();
    Form1->Show();
  }
  // The user picks an entry of the display-mode list.
  void Pick(int index) { Form3->ComboBox1->HandleChange(index); }

  // What the next browse returns; nullopt, the initial state, stands for a cancelled one.
  std::optional<std::string> browseAnswer;

 private:
  OpenPictureHook previousOpenHook_;
};

// A settings file and what the dialog must hold after loading it. An index of -1 means that no
// entry of the list is selected; `radio` counts from 1, as CheckedRadio() does.
struct LoadCase {
  const char* name;
  const char* settings;
  int index;
  const char* imageFile;
  int radio;
  friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsLoadTest : public SettingsDialogTest,
                         public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, LoadsTheFileIntoHiddenControlsAndRemembersThem) {
  Start(GetParam().settings);
  EXPECT_FALSE(Form3->Visible());
  EXPECT_EQ(Form3->ComboBox1->ItemIndex(), GetParam().index);
  EXPECT_EQ(Form3->LabeledEdit1->Text(), GetParam().imageFile);
  EXPECT_FALSE(Form3->LabeledEdit1->Enabled());  // as laid out, even for a picture
  EXPECT_EQ(CheckedRadio(), GetParam().radio);
  // The remembered values match the controls, not the raw file: Color=7 is remembered as -1.
  EXPECT_EQ(SavedColorIndex, GetParam().index);
  EXPECT_EQ(SavedImageFile, GetParam().imageFile);
  EXPECT_EQ(SavedProtect, GetParam().radio);
}

// An index outside the list, 7 or -1, selects nothing instead of falling back to 0. The protection
// word is matched with its case, so "Mouse" counts as unknown and gives 1, while "mouse" gives 3.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"NoFile", "", 0, "", 1},
        LoadCase{"Picture", "[Window]\nColor=3\nImageFile=/nowhere/p.bmp\n", 3, "/nowhere/p.bmp",
                 1},
        LoadCase{"ButtonFaceShift", "[Window]\nColor=2\n[Protect]\nProtect=shift\n", 2, "", 2},
        LoadCase{"PastTheListMouse", "[Window]\nColor=7\n[Protect]\nProtect=mouse\n", -1, "", 3},
        LoadCase{"MinusOneWrongCase", "[Window]\nColor=-1\n[Protect]\nProtect=Mouse\n", -1, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, MenuShowsItWithoutBlockingAndThePathFieldFollowsTheUsersPick) {
  Start("[Window]\nColor=3\nImageFile=/nowhere/p.bmp\n");
  Form1->C1->Click();
  EXPECT_TRUE(Form3->Visible());
  EXPECT_EQ(Form3->Caption(), "Orvantaの設定");
  EXPECT_EQ(Form3->ClientWidth(), 476);
  EXPECT_EQ(Form3->ClientHeight(), 314);
  Form3->ComboBox1->SetItemIndex(0);  // a change by the program runs no handler
  EXPECT_FALSE(Form3->LabeledEdit1->Enabled());
  // Pick() goes through the change handler, and that is what enables the path field for entry 3
  // and disables it for the others.
  Pick(3);
  EXPECT_TRUE(Form3->LabeledEdit1->Enabled());
  Pick(1);
  EXPECT_FALSE(Form3->LabeledEdit1->Enabled());
  EXPECT_TRUE(Form3->Button1->Enabled());
}

TEST_F(SettingsDialogTest, ASecondRequestWhileShownKeepsTheFocusWhereItIs) {
  Start("");
  Form1->C1->Click();
  EXPECT_EQ(Form3->ActiveControl(), Form3->ComboBox1);
  // Moves the focus off the first control, so that a second request which reset it would be
  // noticed.
  Form3->RadioButton2->SetFocus();
  Form1->C1->Click();
  EXPECT_TRUE(Form3->Visible());
  EXPECT_EQ(Form3->ActiveControl(), Form3->RadioButton2);
  // Hidden and shown again, it starts on its first control.
  Form3->Button3->Click();
  EXPECT_FALSE(Form3->Visible());
  Form1->C1->Click();
  EXPECT_EQ(Form3->ActiveControl(), Form3->ComboBox1);
}

TEST_F(SettingsDialogTest, BrowseFillsThePathOnlyWhenConfirmed) {
  Start("");
  browseAnswer = "/pictures/a.jpg";
  Form3->Button1->Click();
  EXPECT_EQ(Form3->LabeledEdit1->Text(), "/pictures/a.jpg");
  // From here the browse counts as cancelled, and the path chosen before has to stay.
  browseAnswer.reset();
  Form3->Button1->Click();
  EXPECT_EQ(Form3->LabeledEdit1->Text(), "/pictures/a.jpg");
}

// The list entry and protection chosen, followed by the state the cover must have after OK.
struct ApplyCase {
  const char* name;
  int index;
  int radio;
  TColor color;
  bool shiftMenu;
  TCursor cursor;
  friend void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsApplyTest : public SettingsDialogTest,
                          public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(SettingsApplyTest, OkAppliesModeAndProtectionAndHides) {
  Start("[Window]\nColor=1\n");
  Form1->C1->Click();
  Pick(GetParam().index);
  TRadioButton* radios[] = {Form3->RadioButton1, Form3->RadioButton2, Form3->RadioButton3};
  // `radio` counts from 1, the array from 0.
  radios[GetParam().radio - 1]->HandleClick();
  Form3->Button2->Click();
  EXPECT_FALSE(Form3->Visible());
  EXPECT_EQ(Form1->Color(), GetParam().color);
  EXPECT_FALSE(Form1->Image1->Visible());
  EXPECT_EQ(Form1->ShiftMenu, GetParam().shiftMenu);
  EXPECT_EQ(Form1->Cursor(), GetParam().cursor);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ReadSettings(), "[Window]\nColor=1\n");  // OK writes nothing
}

// Shift and mouse protection both set ShiftMenu; they differ in the cursor, which only mouse
// protection hides with crNone.
INSTANTIATE_TEST_SUITE_P(Choices, SettingsApplyTest,
                         ::testing::Values(ApplyCase{"BlackNone", 0, 1, clBlack, false, crDefault},
                                           ApplyCase{"WhiteShift", 1, 2, clWhite, true, crDefault},
                                           ApplyCase{"ButtonFaceMouse", 2, 3, clBtnFace, true,
                                                     crNone}),
                         [](const auto& info) { return std::string(info.param.name); });

// OK checks for a picture before it applies anything, so the mouse protection chosen here does not
// reach the cover. The list goes back to 1, the mode in force, but the path field stays enabled:
// setting the index from the program runs no change handler.
TEST_F(SettingsDialogTest, OkWithoutAPictureWarnsAndResetsTheListOnly) {
  Start("[Window]\nColor=1\n");
  Form1->C1->Click();
  Pick(3);
  Form3->RadioButton3->HandleClick();
  Form3->Button2->Click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(messages[0].title, "警告");
  EXPECT_EQ(messages[0].text, "画像ファイルが選択されていません。");
  EXPECT_EQ(Form3->ComboBox1->ItemIndex(), 1);
  EXPECT_TRUE(Form3->LabeledEdit1->Enabled());
  EXPECT_TRUE(Form3->Visible());
  EXPECT_FALSE(Form1->ShiftMenu);
  EXPECT_EQ(Form1->Cursor(), crDefault);
  EXPECT_EQ(Form1->Color(), clWhite);
}

TEST_F(SettingsDialogTest, ThePictureShownIsThePathFieldsOnEitherRoute) {
  Raster raster = MakeRaster(2, 2);
  const std::string jpeg = WritePicture("a.jpg", WriteJpeg(raster));
  const std::string bmp = WritePicture("b.bmp", WriteBmp24(raster));
  Start("");
  Form1->C1->Click();
  Pick(3);
  // Browsing a.jpg, then typing b.bmp over it: b.bmp is shown, and b.bmp is saved.
  browseAnswer = jpeg;
  Form3->Button1->Click();
  Form3->LabeledEdit1->HandleTextEdited(bmp);
  Form3->Button2->Click();
  // The class of the loaded graphic tells which route was taken: TBitmap for the .bmp, TJPEGImage
  // for the .jpg.
  EXPECT_NE(dynamic_cast<TBitmap*>(Form1->Image1->Picture().Graphic()), nullptr);
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_TRUE(Form1->Image1->Visible());
  // Typed by hand, a .jpg takes the JPEG route and leaves the window colour.
  Form1->W1->Click();
  Form1->C1->Click();
  Pick(3);
  Form3->LabeledEdit1->HandleTextEdited(jpeg);
  Form3->Button2->Click();
  EXPECT_NE(dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic()), nullptr);
  // The menu had made the cover white. Had the JPEG route set the colour as the bitmap route does,
  // this would be clBtnFace.
  EXPECT_EQ(Form1->Color(), clWhite);
  EXPECT_TRUE(messages.empty());
}

// A file name with a line break (possible on Linux) has no place in the settings file: it is
// refused where it is chosen, before anything reaches the cover, and the save at close never
// meets it.
TEST_F(SettingsDialogTest, APathTheSettingsFileCannotHoldIsRefusedWhereItIsChosen) {
  const char kRefused[] =
      "改行を含むファイル名は設定ファイルに保存できません。別のファイルを選択してください。";
  // A failed ASSERT in here leaves only the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop the test too. It clears `messages` so that each refusal is counted from zero.
  auto expectRefusal = [&] {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(messages[0].title, "警告");
    EXPECT_EQ(messages[0].text, kRefused);
    messages.clear();
  };
  Start("[Window]\nColor=0\nImageFile=/p/start.bmp\n[Protect]\nProtect=shift\n");
  Form1->C1->Click();
  Pick(3);
  Form3->RadioButton3->HandleClick();
  // A line feed, a carriage return and the pair are each refused, whatever the extension.
  for (const char* chosen : {"/p/two\nlines.bmp", "/p/carriage\rreturn.bmp", "/p/both\r\n.jpg"}) {
    browseAnswer = chosen;
    Form3->Button1->Click();
    ASSERT_NO_FATAL_FAILURE(expectRefusal());
    // The refused name never enters the field, which keeps the path loaded from the file.
    EXPECT_EQ(Form3->LabeledEdit1->Text(), "/p/start.bmp");
  }
  // Pasted into the field: OK refuses it before applying anything.
  Form3->LabeledEdit1->HandleTextEdited("/p/pasted\n.bmp");
  Form3->Button2->Click();
  ASSERT_NO_FATAL_FAILURE(expectRefusal());
  EXPECT_TRUE(Form3->Visible());
  EXPECT_FALSE(Form1->Image1->Visible());
  EXPECT_EQ(Form1->Color(), clBlack);
  // Mouse protection was picked above, so crNone here would mean that OK had applied it in spite
  // of the refusal.
  EXPECT_EQ(Form1->Cursor(), crDefault);
  // Cancel puts the loaded path back in the field, so the save at close does not see the pasted
  // one.
  Form3->Button3->Click();

  Form1->Close();
  EXPECT_TRUE(messages.empty());
  // The values are those loaded, so the file comes out the same, including its "\n" line ends.
  EXPECT_EQ(ReadSettings(),
            "[Window]\nColor=0\nImageFile=/p/start.bmp\n[Protect]\nProtect=shift\n");
}

TEST_F(SettingsDialogTest, OkWithABrokenPictureReportsAndKeepsTheDialogOpen) {
  Start("[Protect]\nProtect=shift\n");
  Form1->C1->Click();
  Pick(3);
  Form3->LabeledEdit1->HandleTextEdited(pictureFolder + "/missing.bmp");
  Form3->RadioButton1->HandleClick();
  Form3->Button2->Click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].title, "エラー");
  EXPECT_EQ(messages[0].text, "エラーが発生しました。");
  EXPECT_TRUE(Form3->Visible());
  // OK shows the picture before it applies the protection. When loading fails, the image is
  // therefore already visible, while ShiftMenu is still true from the file although the first
  // radio button, no protection, was picked.
  EXPECT_TRUE(Form1->Image1->Visible());
  EXPECT_TRUE(Form1->ShiftMenu);  // the protection was not applied
}

TEST_F(SettingsDialogTest, CancelEscAndTitleBarCloseDiscardTheEditsOfThisShowing) {
  // Each way of discarding has to give the same result, so the loop runs the same edits once for
  // each.
  const std::function<void()> discards[] = {
      [] { Form3->Button3->Click(); },
      [] { Form3->HandleDialogKey(VK_ESCAPE, {}); },
      [] { Form3->HandleCloseRequest(); },
  };
  for (const auto& discard : discards) {
    Start("[Window]\nColor=2\nImageFile=/p/start.bmp\n[Protect]\nProtect=shift\n");
    Form1->C1->Click();
    Pick(3);
    Form3->LabeledEdit1->HandleTextEdited("/p/other.bmp");
    Form3->RadioButton3->HandleClick();
    discard();
    EXPECT_FALSE(Form3->Visible());
    // Back to the loaded values: 2 for the picked 3, the start path for the typed one, and shift
    // for mouse.
    EXPECT_EQ(Form3->ComboBox1->ItemIndex(), 2);
    EXPECT_EQ(Form3->LabeledEdit1->Text(), "/p/start.bmp");
    EXPECT_EQ(CheckedRadio(), 2);
    EXPECT_TRUE(Form3->LabeledEdit1->Enabled());  // left as the user's pick made it
    EXPECT_EQ(Form1->Cursor(), crDefault);        // nothing reaches the cover
    // Ends this program and sets the fixture up afresh, so that each way starts from the file
    // alone. Finishing with SetUp() leaves a live fixture for the TearDown() GoogleTest runs after
    // the test.
    TearDown();
    SetUp();
  }
}

TEST_F(SettingsDialogTest, EnterActsAsOk) {
  Start("");
  Form1->C1->Click();
  Pick(1);
  // True says that the dialog took the key.
  EXPECT_TRUE(Form3->HandleDialogKey(VK_RETURN, {}));
  EXPECT_FALSE(Form3->Visible());
  EXPECT_EQ(Form1->Color(), clWhite);
}

TEST_F(SettingsDialogTest, CancelKeepsWhatAnEarlierOkOrTheMenuApplied) {
  Start("[Window]\nColor=0\n");
  Form1->C1->Click();
  Pick(2);
  Form3->RadioButton2->HandleClick();
  Form3->Button2->Click();  // applied: button face, shift
  Form1->W1->Click();       // and white from the menu
  // A colour command moves the list as well, from the 2 that OK applied to 1 for white.
  EXPECT_EQ(Form3->ComboBox1->ItemIndex(), 1);
  Form1->C1->Click();
  Pick(0);
  Form3->RadioButton1->HandleClick();
  Form3->Button3->Click();
  // Cancel returns to the state last applied, not to the file. The file says 0, OK made it 2 and
  // the menu 1, so the list shows 1; the protection stays at 2 from the OK.
  EXPECT_EQ(Form3->ComboBox1->ItemIndex(), 1);
  EXPECT_EQ(CheckedRadio(), 2);
  EXPECT_EQ(Form1->Color(), clWhite);
}

// --- The save at close ---------------------------------------------------------------

TEST_F(SettingsDialogTest, AnUnchangedRunWritesTheDefaultsToAFreshFile) {
  // No settings are written first, so the save has to produce both sections and their entries
  // itself, with "\r\n" line ends.
  StartProgram();
  Form1->Close();
  EXPECT_EQ(ReadSettings(), "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(SettingsDialogTest, SavesTheDialogsValuesAndKeepsEveryOtherLine) {
  const std::string bmp = WritePicture("p.bmp", WriteBmp24(MakeRaster(2, 2)));
  Start("; my settings\r\n[window]\r\ncolor = 2\r\nNote=keep me\r\n\r\n[Other]\r\nx=1\r\n");
  Form1->C1->Click();
  Pick(3);
  Form3->LabeledEdit1->HandleTextEdited(bmp);
  Form3->RadioButton3->HandleClick();
  Form3->Button2->Click();
  Form1->N1->Click();  // black from the menu: the picture's path stays
  Form1->Exit1->Click();
  // Sections and keys are matched without regard to case, and their spelling and spacing stay:
  // "color = 2" becomes "color = 0". ImageFile is missing, so it is added after the last entry of
  // its section, ahead of the blank line; the missing [Protect] section goes at the end.
  EXPECT_EQ(ReadSettings(), "; my settings\r\n[window]\r\ncolor = 0\r\nNote=keep me\r\nImageFile=" +
                                bmp + "\r\n\r\n[Other]\r\nx=1\r\n[Protect]\r\nProtect=mouse\r\n");
}

TEST_F(SettingsDialogTest, ARefusedWriteIsReportedOnceAndTheProgramStillEnds) {
  const std::string before = "[Window]\nColor=1\n";
  WriteSettings(before);
  ::chmod(SettingsFilePath().c_str(), 0444);
  // The file is already read-only at the start, which still lets it be loaded; only the save at
  // close is refused.
  StartProgram();
  Form1->W1->Click();
  Form1->Close();
  ::chmod(SettingsFilePath().c_str(), 0644);
  // The file's mode is set back before this ASSERT, which could leave the test early and the file
  // read-only.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].title, "エラー");
  EXPECT_EQ(messages[0].text,
            "設定ファイルを作成できませんでした。\r\n以下の点をご確認ください。\r\n\r\n"
            "・CD/DVDなど、書き込みができないディスクに入れた状態で使用していないか\r\n"
            "・Windows Vista以降で、OrvantaをProgram Filesフォルダ内で実行していないか\r\n"
            "\r\n詳しくはReadme、Webサイトをご覧ください。");
  EXPECT_TRUE(Application->Terminated());
  // A refused save must leave the old contents whole, neither emptied nor partly replaced.
  EXPECT_EQ(ReadSettings(), before);
}

}  // namespace
}  // namespace forms::test
