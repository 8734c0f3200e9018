// The about dialog: logo, version and the maker's notice.
#include "src/Unit2.h"

#include "forms/Resources.h"

using namespace forms;

// Builds the about dialog from its layout, binding the click handler and the controls by name; the
// button only hides the form, which stays in memory.
TForm2* Form2 = nullptr;

TForm2::TForm2() {
  HandlerTable handlers;
  handlers.Add("Button1Click", this, &TForm2::Button1Click);
  LoadLayout(FindResource("Form2.layout"), handlers, FindResource);
  Image1 = Field<TImage>("Image1");
  Label2 = Field<TLabel>("Label2");
  Bevel1 = Field<TBevel>("Bevel1");
  Label1 = Field<TLabel>("Label1");
  Button1 = Field<TButton>("Button1");
}

void TForm2::Button1Click(TObject*) { Hide(); }
