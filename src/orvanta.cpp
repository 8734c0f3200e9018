// The program's entry: the application object, its title, the windows, the message loop.
#include <cstdio>
#include <exception>

#include "forms/Forms.h"
#include "forms/Resources.h"
#include "src/Unit1.h"
#include "src/Unit2.h"
#include "src/Unit3.h"
#include "src/version.h"

using namespace forms;

int main() {
  try {
    TApplication application;
    StartCoverEarly();
    Application->Initialize();
    Application->LoadIcon(FindResource("orvanta.ico"));
    Application->SetVersion(kFileVersion);
    Application->SetTitle("Orvanta");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->Run();
    return 0;
  } catch (const std::exception& error) {
    // No display to show the windows on, or a fault of the program itself (a broken layout,
    // an error a handler let out of the message loop): one line for the terminal.
    std::fprintf(stderr, "orvanta: %s\n", error.what());
    return 1;
  }
}
