// The settings dialog: the program's in-memory copy of the settings, and its snapshot.
#pragma once

#include <string>

#include "forms/Forms.h"

class TForm3 : public forms::TForm {
 public:
  TForm3();

  forms::TGroupBox* GroupBox1 = nullptr;
  forms::TComboBox* ComboBox1 = nullptr;
  forms::TLabeledEdit* LabeledEdit1 = nullptr;
  forms::TButton* Button1 = nullptr;
  forms::TGroupBox* GroupBox2 = nullptr;
  forms::TLabel* Label1 = nullptr;
  forms::TRadioButton* RadioButton1 = nullptr;
  forms::TRadioButton* RadioButton2 = nullptr;
  forms::TRadioButton* RadioButton3 = nullptr;
  forms::TButton* Button2 = nullptr;
  forms::TButton* Button3 = nullptr;
  forms::TImageList* ImageList1 = nullptr;
  forms::TOpenPictureDialog* OpenPictureDialog1 = nullptr;

  void FormCreate(forms::TObject* Sender);
  // The title bar's close button discards the edits of this showing, as Cancel does.
  void FormCloseQuery(forms::TObject* Sender, bool& CanClose);
  void ComboBox1Change(forms::TObject* Sender);
  void Button1Click(forms::TObject* Sender);
  void Button2Click(forms::TObject* Sender);
  void Button3Click(forms::TObject* Sender);

  // Shows the dialog; coming from hidden, it first remembers the controls' values, which
  // Cancel returns to.
  void ShowSettings();
  // The display-mode list follows the cover's colour commands; so does the remembered
  // index, so that Cancel keeps a colour chosen from the menu.
  void FollowDisplayMode(int index);

 private:
  void TakeSnapshot();
  void RestoreSnapshot();
};

extern TForm3* Form3;

// What Cancel returns to: the controls' values when the dialog was last shown (or loaded).
extern int SavedColorIndex;
extern std::string SavedImageFile;
extern int SavedProtect;
