// The cover window: display modes, picture loading and the exit protection's state.
#pragma once

#include <string>

#include "forms/Forms.h"

class TForm1 : public forms::TForm {
 public:
  TForm1();

  forms::TImage* Image1 = nullptr;

  // Exit protection active: the context menu opens only after Shift.
  bool ShiftMenu = false;

  void FormCreate(forms::TObject* Sender);

  // Display modes 0, 1, 2: the picture hidden, the window all black, all white or in the
  // button-face colour.
  void ShowColor(forms::TColor color);

  // Loads a picture into Image1. `testPath`'s extension picks the route: exactly ".jpg",
  // ".JPG", ".jpeg" or ".JPEG" decode `fileName` as a JPEG and leave the window colour;
  // anything else loads `fileName` by its own registered extension and turns the window
  // to the button-face colour. On an error the previous picture stays and the error
  // propagates.
  void LoadPicture(const std::string& testPath, const std::string& fileName);
};

extern TForm1* Form1;
