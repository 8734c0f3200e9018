// The steps every suite takes with the program, told apart only where Wine needs another way.
#include "support/ProgramTest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>

#include "support/ClientBarrier.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/Screenshot.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

constexpr unsigned kRightButton = 3;

}  // namespace

const char* ToString(CloseBy route) {
  switch (route) {
    case CloseBy::kMenu:
      return "the menu's exit item";
    case CloseBy::kWindowManager:
      return "the window manager's close";
    case CloseBy::kDeleteWindow:
      return "WM_DELETE_WINDOW";
    case CloseBy::kSigterm:
      return "SIGTERM";
    case CloseBy::kSighup:
      return "SIGHUP";
    case CloseBy::kSigint:
      return "SIGINT";
  }
  return "?";
}

void ProgramTest::SetUp() {
  DesktopTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(program_.Prepare());
}

ProgramUnderTest ProgramTest::Launch(std::optional<std::string> settings) const {
  LaunchOptions options;
  options.settings = std::move(settings);
  return Launch(options);
}

ProgramUnderTest ProgramTest::Launch(const LaunchOptions& options) const {
  return ProgramUnderTest(X(), program_.file(), options);
}

std::string ProgramTest::Settings(std::string text, const std::filesystem::path& folder) const {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
    const auto end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string rest = text.substr(at + 5, end - at - 5);
    const std::string named = program_.NativePath(folder.string() + rest);
    text.replace(at, end - at, named);
    at += named.size();
  }
  return text;
}

Window ProgramTest::ExpectCover(ProgramUnderTest& app) {
  Window cover = 0;
  EXPECT_TRUE(app.WaitForMainWindow(&cover));
  if (cover == 0) return 0;
  const auto geometry = RootGeometry(X(), cover);
  EXPECT_EQ(geometry.value_or(Rect{}).ToString(), (Rect{0, 0, Width(), Height()}.ToString()))
      << "the cover's client area should be the whole screen at the origin";
  const auto states = WindowStates(X(), cover);
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end())
      << "the cover does not ask to stay on top";
  return cover;
}

void ProgramTest::ExpectNoErrorBox(ProgramUnderTest& app) {
  EXPECT_EQ(app.WindowTitled(kErrorTitle), std::nullopt) << "an error box is shown\n"
                                                         << DescribeWindows(X());
}

void ProgramTest::ConfirmBox(ProgramUnderTest& app, const std::string& title) const {
  Window box = 0;
  ASSERT_TRUE(app.WaitForWindowTitled(title, &box));
  Screenshot("box");
  ASSERT_TRUE(ActivateWindow(X(), box));
  PressKey(X(), XK_Return);
  ASSERT_TRUE(app.WaitUntilNoWindowTitled(title));
}

void ProgramTest::OpenMenu(Window cover) const {
  ASSERT_TRUE(ActivateWindow(X(), cover));
  Rect menu;
  if (!program_.MenuByKeyboard()) {
    MovePointer(X(), MenuPoint());
    ClickButtonHolding(X(), XK_Shift_L, kRightButton);
    ASSERT_TRUE(WaitForPopup(X(), cover, &menu));
    return;
  }
  // Keys typed while Wine is still taking the activation in can be lost: the program's message
  // loop answers the pings once it has caught up.
  ASSERT_TRUE(WaitForClientToCatchUp(X(), cover));
  // Shift lifts "shift" and "mouse" protection until the next pointer entry.
  PressKey(X(), XK_Shift_L);
  PressKey(X(), XK_Menu);
  ASSERT_TRUE(WaitForPopup(X(), cover, &menu));
  EXPECT_EQ(menu.x, 0) << "a menu asked for from the keyboard opens at the cover's corner";
  EXPECT_EQ(menu.y, 0) << menu.ToString();
}

void ProgramTest::ChooseFromMenu(Window cover, KeySym key) const {
  ASSERT_NO_FATAL_FAILURE(OpenMenu(cover));
  PressKey(X(), key);
  ASSERT_TRUE(WaitUntilNoPopup(X(), cover));
}

void ProgramTest::RequestClose(ProgramUnderTest& app, Window cover, CloseBy route) const {
  switch (route) {
    case CloseBy::kMenu:
      ChooseFromMenu(cover, XK_x);
      break;
    case CloseBy::kWindowManager:
      RequestCloseViaWindowManager(X(), cover);
      break;
    case CloseBy::kDeleteWindow:
      SendDeleteWindow(X(), cover);
      break;
    case CloseBy::kSigterm:
      app.Terminate();
      break;
    case CloseBy::kSighup:
      app.Signal(SIGHUP);
      break;
    case CloseBy::kSigint:
      app.Signal(SIGINT);
      break;
  }
}

::testing::AssertionResult ProgramTest::EndsWithZero(ProgramUnderTest& app) {
  const auto status = app.WaitForExit();
  if (!status) {
    return ::testing::AssertionFailure() << "still running after the close request\n"
                                         << DescribeWindows(X()) << app.Output();
  }
  if (!status->ExitedWithZero()) {
    return ::testing::AssertionFailure() << status->ToString() << "\n" << app.Output();
  }
  return ::testing::AssertionSuccess();
}

void ProgramTest::Screenshot(const std::string& what) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name() + "-" + what;
  std::replace(name.begin(), name.end(), '/', '-');
  SaveScreenshotIfAsked(name);
}

}  // namespace forms::e2e
