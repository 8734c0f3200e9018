// The cover window: display modes, picture loading and the exit protection's state.
#pragma once

#include <string>

#include "forms/Forms.h"
#include "forms/IniFiles.h"

class TForm1 : public forms::TForm {
 public:
  TForm1();

  forms::TImage* Image1 = nullptr;
  forms::TPopupMenu* PopupMenu1 = nullptr;
  forms::TMenuItem* N1 = nullptr;
  forms::TMenuItem* W1 = nullptr;
  forms::TMenuItem* D1 = nullptr;
  forms::TMenuItem* N2 = nullptr;
  forms::TMenuItem* C1 = nullptr;
  forms::TMenuItem* N3 = nullptr;
  forms::TMenuItem* About1 = nullptr;
  forms::TMenuItem* Exit1 = nullptr;

  // Exit protection active: the context menu opens only after Shift.
  bool ShiftMenu = false;

  void FormCreate(forms::TObject* Sender);
  // Every pointer entry turns the menu on without protection and off with it; with
  // protection, only Shift turns it on again.
  void FormMouseEnter(forms::TObject* Sender);
  void Image1MouseEnter(forms::TObject* Sender);
  void FormKeyDown(forms::TObject* Sender, forms::Word& Key, forms::TShiftState Shift);
  void N1Click(forms::TObject* Sender);
  void W1Click(forms::TObject* Sender);
  void D1Click(forms::TObject* Sender);
  void Exit1Click(forms::TObject* Sender);
  void About1Click(forms::TObject* Sender);
  void C1Click(forms::TObject* Sender);
  // Saves the settings dialog's values; a refused write is reported, the close goes on.
  void FormCloseQuery(forms::TObject* Sender, bool& CanClose);

  // Display modes 0, 1, 2: the picture hidden, the window all black, all white or in the
  // button-face colour.
  void ShowColor(forms::TColor color);

  // Loads a picture into Image1. `testPath`'s extension picks the route: exactly ".jpg",
  // ".JPG", ".jpeg" or ".JPEG" decode `fileName` as a JPEG and leave the window colour;
  // anything else loads `fileName` by its own registered extension and turns the window
  // to the button-face colour. On an error the previous picture stays and the error
  // propagates.
  void LoadPicture(const std::string& testPath, const std::string& fileName);

 private:
  // The start-up's two halves: the stored display mode (throws when the picture cannot be
  // shown) and the stored protection.
  void ApplyStoredDisplayMode(const forms::TIniFile& ini);
  void ApplyStoredProtection(const forms::TIniFile& ini);
};

extern TForm1* Form1;

// Before the application is initialized, so that the screen is covered while the toolkit
// starts: for a colour, covers the screen with it at once; for a JPEG picture, starts
// decoding it, so the photo and the toolkit get ready side by side. Only a head start:
// FormCreate reads the settings again, shows the colour or loads the picture (taking the
// decoding over) and reports what fails.
void StartCoverEarly();
