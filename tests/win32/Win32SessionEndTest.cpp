// The end of the Windows session while a dialog of the program is open: real windows under
// wine64, the messages posted as the system sends them, to each of the program's top-level
// windows. Whichever window hears the end first, the main form's close query decides, and it
// sees the dialog as the user left it, as at any other end of the program; the dialog is not
// closed on its own first (its close would throw unapplied edits away).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "forms/win32/Win32Form.h"

namespace forms {
namespace {

HWND HandleOf(const TForm& form) {
  return dynamic_cast<win32::Win32WindowPeer&>(*form.WindowPeer()).Handle();
}

struct EndCase {
  const char* name;
  bool dialogHearsFirst;
  UINT message;  // WM_QUERYENDSESSION, or WM_ENDSESSION (the session ends) alone
  friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class Win32SessionEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(Win32SessionEndTest, TheMainFormsCloseQuerySeesTheDialogsUnappliedEdits) {
  const EndCase& c = GetParam();
  TApplication application;
  application.Initialize();
  TForm* main = nullptr;
  TForm* dialog = nullptr;
  application.CreateForm(main);
  application.CreateForm(dialog);
  main->SetBounds(0, 0, 200, 100);
  dialog->SetBorderStyle(TFormBorderStyle::bsDialog);
  dialog->SetBounds(40, 40, 160, 80);

  // The dialog holds an edit the user has not applied; closing the dialog throws it away
  // (its snapshot comes back), and the main form's close saves what the dialog holds.
  std::string edit = "unapplied";
  std::vector<std::string> saved;
  dialog->OnCloseQuery = [&](TObject*, bool&) { edit = "snapshot"; };
  main->OnCloseQuery = [&](TObject*, bool&) { saved.push_back(edit); };
  main->Show();
  dialog->Show();

  const WPARAM ending = c.message == WM_ENDSESSION ? TRUE : 0;
  const HWND first = c.dialogHearsFirst ? HandleOf(*dialog) : HandleOf(*main);
  const HWND second = c.dialogHearsFirst ? HandleOf(*main) : HandleOf(*dialog);
  ::PostMessageW(first, c.message, ending, ENDSESSION_LOGOFF);
  ::PostMessageW(second, c.message, ending, ENDSESSION_LOGOFF);
  application.Run();

  EXPECT_EQ(saved, std::vector<std::string>{"unapplied"});
}

INSTANTIATE_TEST_SUITE_P(Order, Win32SessionEndTest,
                         ::testing::Values(EndCase{"DialogAsksFirst", true, WM_QUERYENDSESSION},
                                           EndCase{"MainFormAsksFirst", false, WM_QUERYENDSESSION},
                                           EndCase{"DialogEndsFirst", true, WM_ENDSESSION}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms
