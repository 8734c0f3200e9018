// The settings dialog: the program's in-memory copy of the settings, and its snapshot.
#include "src/Unit3.h"

#include <exception>

#include "forms/IniFiles.h"
#include "forms/Resources.h"
#include "src/Unit1.h"
#include "src/settings_file.h"

using namespace forms;

namespace {
// A file name the settings file cannot hold (one with a line break, possible on Linux).
const char kUnstorablePathText[] =
    "改行を含むファイル名は設定ファイルに保存できません。別のファイルを選択してください。";

// False, after telling the user, for a path the save at close could not write.
bool AcceptablePath(const std::string& path) {
  if (TIniFile::CanHoldValue(path)) return true;
  ShowMessageBox(TMsgDlgType::mtWarning, "警告", kUnstorablePathText);
  return false;
}
}  // namespace

TForm3* Form3 = nullptr;
int SavedColorIndex = 0;
std::string SavedImageFile;
// 1, 2 and 3 number the radio buttons that FormCreate ticks for "none", "shift" and "mouse".
int SavedProtect = 1;

TForm3::TForm3() {
  // The table must be complete before LoadLayout receives it, and the fields can be looked up only
  // once the layout has made the controls.
  HandlerTable handlers;
  handlers.Add("FormCreate", this, &TForm3::FormCreate);
  handlers.Add("FormCloseQuery", this, &TForm3::FormCloseQuery);
  handlers.Add("ComboBox1Change", this, &TForm3::ComboBox1Change);
  handlers.Add("Button1Click", this, &TForm3::Button1Click);
  handlers.Add("Button2Click", this, &TForm3::Button2Click);
  handlers.Add("Button3Click", this, &TForm3::Button3Click);
  LoadLayout(FindResource("Form3.layout"), handlers, FindResource);
  GroupBox1 = Field<TGroupBox>("GroupBox1");
  ComboBox1 = Field<TComboBox>("ComboBox1");
  LabeledEdit1 = Field<TLabeledEdit>("LabeledEdit1");
  Button1 = Field<TButton>("Button1");
  GroupBox2 = Field<TGroupBox>("GroupBox2");
  Label1 = Field<TLabel>("Label1");
  RadioButton1 = Field<TRadioButton>("RadioButton1");
  RadioButton2 = Field<TRadioButton>("RadioButton2");
  RadioButton3 = Field<TRadioButton>("RadioButton3");
  Button2 = Field<TButton>("Button2");
  Button3 = Field<TButton>("Button3");
  ImageList1 = Field<TImageList>("ImageList1");
  OpenPictureDialog1 = Field<TOpenPictureDialog>("OpenPictureDialog1");
}

// Fills the controls from the settings file. The snapshot comes last in the try block, so an
// exception on the way leaves the earlier snapshot values and shows the error box.
void TForm3::FormCreate(TObject*) {
  try {
    TIniFile ini(SettingsFilePath());
    const int color = ini.ReadInteger("Window", "Color", 0);
    // An index outside 0 to 3 selects nothing: a stored 7 becomes -1, for which Button2Click
    // leaves the display as it is.
    ComboBox1->SetItemIndex(color >= 0 && color <= 3 ? color : -1);
    LabeledEdit1->SetText(ini.ReadString("Window", "ImageFile", ""));
    const std::string protect = ini.ReadString("Protect", "Protect", "none");
    // The match is exact, so "Mouse" ticks none of the three here; a missing key reads as "none"
    // and ticks the first.
    if (protect == "none") RadioButton1->SetChecked(true);
    if (protect == "shift") RadioButton2->SetChecked(true);
    if (protect == "mouse") RadioButton3->SetChecked(true);
    TakeSnapshot();
  } catch (const std::exception&) {
    ShowMessageBox(TMsgDlgType::mtError, "エラー", "設定ファイルを読み込めませんでした。");
  }
}

void TForm3::TakeSnapshot() {
  SavedColorIndex = ComboBox1->ItemIndex();
  SavedImageFile = LabeledEdit1->Text();
  // With neither the third nor the second button checked the result is 1, so no choice at all is
  // remembered as the first button.
  SavedProtect = RadioButton3->Checked() ? 3 : RadioButton2->Checked() ? 2 : 1;
}

void TForm3::RestoreSnapshot() {
  ComboBox1->SetItemIndex(SavedColorIndex);
  LabeledEdit1->SetText(SavedImageFile);
  if (SavedProtect == 1) RadioButton1->SetChecked(true);
  if (SavedProtect == 2) RadioButton2->SetChecked(true);
  if (SavedProtect == 3) RadioButton3->SetChecked(true);
}

void TForm3::ShowSettings() {
  // While the dialog is already open the old snapshot stays; a new one would turn half-made edits
  // into what Cancel returns to.
  if (!Visible()) TakeSnapshot();
  Show();
}

void TForm3::FollowDisplayMode(int index) {
  ComboBox1->SetItemIndex(index);
  // The path and protection in the snapshot are left alone, so edits to them can still be
  // cancelled.
  SavedColorIndex = index;
}

void TForm3::FormCloseQuery(TObject*, bool&) { RestoreSnapshot(); }

void TForm3::ComboBox1Change(TObject*) { LabeledEdit1->SetEnabled(ComboBox1->ItemIndex() == 3); }

void TForm3::Button1Click(TObject*) {
  if (!OpenPictureDialog1->Execute()) return;
  const std::string chosen = OpenPictureDialog1->FileName();
  if (AcceptablePath(chosen)) LabeledEdit1->SetText(chosen);
}

// Applies the display mode first, the protection second, and hides the dialog last. An early
// return or an exception therefore leaves it open, and a picture that fails to load leaves the
// cover's protection unchanged.
void TForm3::Button2Click(TObject*) {
  try {
    // A path pasted into the field: refused before anything is applied; the dialog stays.
    if (!AcceptablePath(LabeledEdit1->Text())) {
      Repaint();
      return;
    }
    switch (ComboBox1->ItemIndex()) {
      case 0: Form1->ShowColor(clBlack); break;
      case 1: Form1->ShowColor(clWhite); break;
      case 2: Form1->ShowColor(clBtnFace); break;
      case 3:
        if (LabeledEdit1->Text().empty()) {
          ShowMessageBox(TMsgDlgType::mtWarning, "警告", "画像ファイルが選択されていません。");
          // Only the mode list goes back to the snapshot; an edited protection stays for another
          // try.
          ComboBox1->SetItemIndex(SavedColorIndex);
          Repaint();
          return;
        }
        // ShowColor hides the picture, so a change from a colour has to make it visible again.
        Form1->Image1->SetVisible(true);
        // The picture shown is the one the path field names, which is also what is saved.
        Form1->LoadPicture(LabeledEdit1->Text(), LabeledEdit1->Text());
        break;
      default: break;  // no display mode selected
    }
    if (RadioButton1->Checked()) {
      Form1->ShiftMenu = false;
      Form1->SetCursor(crDefault);
      Form1->Repaint();
    }
    if (RadioButton2->Checked()) {
      Form1->ShiftMenu = true;
      Form1->SetCursor(crDefault);
      Form1->Repaint();
    }
    // Differs from the Shift choice in the pointer image alone: both set ShiftMenu, this one also
    // hides the pointer.
    if (RadioButton3->Checked()) {
      Form1->ShiftMenu = true;
      Form1->SetCursor(crNone);
      Form1->Repaint();
    }
    Hide();
  } catch (const std::exception&) {
    ShowMessageBox(TMsgDlgType::mtError, "エラー", "エラーが発生しました。");
  }
  Repaint();
}

void TForm3::Button3Click(TObject*) {
  RestoreSnapshot();
  Hide();
}
