// The about dialog: logo, version and the maker's notice.
#pragma once

#include "forms/Forms.h"

class TForm2 : public forms::TForm {
 public:
  TForm2();

  forms::TImage* Image1 = nullptr;
  forms::TLabel* Label2 = nullptr;
  forms::TBevel* Bevel1 = nullptr;
  forms::TLabel* Label1 = nullptr;
  forms::TButton* Button1 = nullptr;

  void Button1Click(forms::TObject* Sender);
};

extern TForm2* Form2;
