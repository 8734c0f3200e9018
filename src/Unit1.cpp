// The cover window: display modes, picture loading and the exit protection's state.
#include "src/Unit1.h"

#include <exception>

#include "forms/IniFiles.h"
#include "forms/Resources.h"
#include "forms/SysUtils.h"
#include "forms/components/HeadStart.h"
#include "forms/graphics/JPEGImage.h"
#include "src/Unit2.h"
#include "src/Unit3.h"
#include "src/settings_file.h"

using namespace forms;

TForm1* Form1 = nullptr;

namespace {
const char kSaveErrorText[] =
    "設定ファイルを作成できませんでした。\r\n"
    "以下の点をご確認ください。\r\n"
    "\r\n"
    "・CD/DVDなど、書き込みができないディスクに入れた状態で使用していないか\r\n"
    "・Windows Vista以降で、OrvantaをProgram Filesフォルダ内で実行していないか\r\n"
    "\r\n"
    "詳しくはReadme、Webサイトをご覧ください。";

// Compares exact spellings, so "a.JPG" matches but "a.Jpg" doesn't and takes the general route in
// LoadPicture.
bool IsJpegName(const std::string& path) {
  const std::string extension = ExtractFileExt(path);
  return extension == ".jpg" || extension == ".JPG" || extension == ".jpeg" || extension == ".JPEG";
}
}  // namespace

TForm1::TForm1() {
  // The table must be filled before LoadLayout, which is handed it along with the layout. The
  // Field lookups come after, once the layout has been loaded.
  HandlerTable handlers;
  handlers.Add("FormCreate", this, &TForm1::FormCreate);
  handlers.Add("FormMouseEnter", this, &TForm1::FormMouseEnter);
  handlers.Add("Image1MouseEnter", this, &TForm1::Image1MouseEnter);
  handlers.Add("FormKeyDown", this, &TForm1::FormKeyDown);
  handlers.Add("N1Click", this, &TForm1::N1Click);
  handlers.Add("W1Click", this, &TForm1::W1Click);
  handlers.Add("D1Click", this, &TForm1::D1Click);
  handlers.Add("Exit1Click", this, &TForm1::Exit1Click);
  handlers.Add("About1Click", this, &TForm1::About1Click);
  handlers.Add("C1Click", this, &TForm1::C1Click);
  handlers.Add("FormCloseQuery", this, &TForm1::FormCloseQuery);
  LoadLayout(FindResource("Form1.layout"), handlers);
  Image1 = Field<TImage>("Image1");
  PopupMenu1 = Field<TPopupMenu>("PopupMenu1");
  N1 = Field<TMenuItem>("N1");
  W1 = Field<TMenuItem>("W1");
  D1 = Field<TMenuItem>("D1");
  N2 = Field<TMenuItem>("N2");
  C1 = Field<TMenuItem>("C1");
  N3 = Field<TMenuItem>("N3");
  About1 = Field<TMenuItem>("About1");
  Exit1 = Field<TMenuItem>("Exit1");
}

void TForm1::FormCreate(TObject*) {
  SetLeft(GetSystemMetrics(SM_XVIRTUALSCREEN));
  SetTop(GetSystemMetrics(SM_YVIRTUALSCREEN));
  SetHeight(GetSystemMetrics(SM_CYSCREEN));
  SetWidth(GetSystemMetrics(SM_CXSCREEN));
  SetFormStyle(TFormStyle::fsStayOnTop);

  // The protection is read whatever became of the display mode: a picture that cannot be
  // shown must not switch it off. One box reports whatever failed.
  bool failed = false;
  try {
    // If this line throws, both steps below are skipped and the outer catch records the failure.
    const TIniFile ini(SettingsFilePath());
    try {
      ApplyStoredDisplayMode(ini);
    } catch (const std::exception&) {
      failed = true;
    }
    ApplyStoredProtection(ini);
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    ShowMessageBox(TMsgDlgType::mtError, "エラー",
                   "設定ファイルを読み込む際にエラーが発生しました。");
  }
}

void TForm1::ApplyStoredDisplayMode(const TIniFile& ini) {
  // A missing key counts as 0, so a new settings file gives the black cover. These numbers must
  // agree with StartCoverEarly and with the list index that FormCloseQuery saves.
  const int color = ini.ReadInteger("Window", "Color", 0);
  switch (color) {
    case 0:
      ShowColor(clBlack);
      break;
    case 1:
      ShowColor(clWhite);
      break;
    case 2:
      ShowColor(clBtnFace);
      break;
    case 3: {
      // The picture control is shown before loading, so it stays visible if LoadPicture throws;
      // FormCreate then reports the failure.
      Image1->SetVisible(true);
      const std::string imageFile = ini.ReadString("Window", "ImageFile", "");
      LoadPicture(imageFile, imageFile);
      break;
    }
    default:
      break;  // no display mode selected
  }
}

void TForm1::ApplyStoredProtection(const TIniFile& ini) {
  const std::string protect = ini.ReadString("Protect", "Protect", "none");
  // Matching is exact: a value such as "Shift" fits none of the three and leaves ShiftMenu as it
  // was. "mouse" means the shift protection plus a hidden pointer.
  if (protect == "none") ShiftMenu = false;
  if (protect == "shift") ShiftMenu = true;
  if (protect == "mouse") {
    ShiftMenu = true;
    SetCursor(crNone);
  }
}

// With protection on, each entry of the pointer turns the automatic menu off again; without it,
// each entry turns the menu on. Image1MouseEnter repeats this because the image has an enter event
// of its own.
void TForm1::FormMouseEnter(TObject*) { PopupMenu1->SetAutoPopup(!ShiftMenu); }

void TForm1::Image1MouseEnter(TObject*) { PopupMenu1->SetAutoPopup(!ShiftMenu); }

void TForm1::FormKeyDown(TObject*, Word& Key, TShiftState) {
  // Pressing Shift unlocks the menu, and letting go doesn't lock it: it stays available until the
  // pointer next enters the form or the image.
  if (ShiftMenu && Key == VK_SHIFT) PopupMenu1->SetAutoPopup(true);
}

void TForm1::N1Click(TObject*) {
  ShowColor(clBlack);
  // The number passed is the Color value that stands for the same look in the settings: 0 black, 1
  // white, 2 button face.
  Form3->FollowDisplayMode(0);
}

void TForm1::W1Click(TObject*) {
  ShowColor(clWhite);
  Form3->FollowDisplayMode(1);
}

void TForm1::D1Click(TObject*) {
  ShowColor(clBtnFace);
  Form3->FollowDisplayMode(2);
}

void TForm1::C1Click(TObject*) { Form3->ShowSettings(); }

// The close flag is left untouched, so a failed save is reported but this handler doesn't itself
// refuse the close.
void TForm1::FormCloseQuery(TObject*, bool&) {
  // The settings dialog's controls are the settings; the cover's own look is not saved. The
  // three values reach the file together, in one replacement of it: a save that fails or is
  // cut short leaves the old file whole, never one with some of the new values.
  try {
    TMemIniFile ini(SettingsFilePath());
    // The list position is stored as it is, so reordering the dialog's items would change what
    // existing settings files mean.
    ini.WriteInteger("Window", "Color", Form3->ComboBox1->ItemIndex());
    ini.WriteString("Window", "ImageFile", Form3->LabeledEdit1->Text());
    // If no button is checked, nothing is written for this key and the file keeps its old value.
    if (Form3->RadioButton1->Checked()) ini.WriteString("Protect", "Protect", "none");
    if (Form3->RadioButton2->Checked()) ini.WriteString("Protect", "Protect", "shift");
    if (Form3->RadioButton3->Checked()) ini.WriteString("Protect", "Protect", "mouse");
    ini.UpdateFile();
  } catch (const std::exception&) {
    ShowMessageBox(TMsgDlgType::mtError, "エラー", kSaveErrorText);
  }
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { Form2->Show(); }

void TForm1::ShowColor(TColor color) {
  // The image would otherwise lie over the plain colour; C1Click's dialog and the picture modes
  // are not touched here.
  Image1->SetVisible(false);
  SetColor(color);
}

void TForm1::LoadPicture(const std::string& testPath, const std::string& fileName) {
  // testPath only chooses the route, and fileName is what gets loaded; the stored mode passes the
  // same path for both. Only the general route sets the background, and only after a successful
  // load, so a failure leaves the colour unchanged.
  if (IsJpegName(testPath)) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    Image1->Picture().Assign(&jpeg);
  } else {
    Image1->Picture().LoadFromFile(fileName);
    SetColor(clBtnFace);
  }
}

// Uses no form, only the settings, to put up the plain colour or begin on the picture ahead of
// FormCreate. Its cases and its default of 0 must stay in step with ApplyStoredDisplayMode, or the
// early cover would differ from the final one.
void StartCoverEarly() {
  try {
    TIniFile ini(SettingsFilePath());
    switch (ini.ReadInteger("Window", "Color", 0)) {
      case 0:
        ShowStartingCover(clBlack);
        break;
      case 1:
        ShowStartingCover(clWhite);
        break;
      case 2:
        ShowStartingCover(clBtnFace);
        break;
      case 3: {
        // No starting cover is shown in this mode; only the picture's path is passed on.
        PrefetchPicture(ini.ReadString("Window", "ImageFile", ""));
        break;
      }
      default:
        break;
    }
  } catch (const std::exception&) {
    // FormCreate reads the settings again and reports the error.
  }
}
