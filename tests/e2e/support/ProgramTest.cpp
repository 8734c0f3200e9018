// The steps every suite takes with the program, told apart only where Wine needs another way.
#include "support/ProgramTest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <iostream>

#include "support/ClientBarrier.h"
#include "support/Input.h"
#include "support/PopupMenus.h"
#include "support/Screenshot.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

// Starts the tested program, works its windows over the X connection and decides when a failed
// case may run again. SetUp prepares the program and, if it is allowed more than one attempt,
// diverts gtest's results into failures_. TearDown then reads that array, reruns the body after
// Wine's own failures and passes the last run's results on to gtest. The interceptor writes into
// the array, so it is removed before the array is replaced or replayed. Timeouts, the loader and
// the way to open the menu come from program_.
constexpr unsigned kRightButton = 3;

// The messages of every failure in `results`, one after the other.
std::string Messages(const ::testing::TestPartResultArray& results) {
  std::string messages;
  for (int i = 0; i < results.size(); ++i) {
    const auto& result = results.GetTestPartResult(i);
    // Successes and skips add nothing, so an empty string tells the caller that the run had no
    // failure.
    if (result.failed()) messages += std::string(result.message()) + "\n";
  }
  return messages;
}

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
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

void ProgramTest::SetUp() {
  DesktopTest::SetUp();
  // A skip or fatal assertion in the base only leaves the base's SetUp, so it has to be asked for
  // here before going on.
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(program_.Prepare());
  // Installed after Prepare, so a failure to prepare is reported at once. With a single attempt
  // there is no interceptor and TearDown leaves the results alone.
  if (program_.Attempts() > 1) InterceptFailures();
}

void ProgramTest::TearDown() {
  if (interceptor_) RunAgainWhileWineFailedOnItsOwn();
}

// While failures are held back, a check for a fatal failure in a helper
// (ASSERT_NO_FATAL_FAILURE) sees none: the steps after it run on, and fail on their own.
void ProgramTest::InterceptFailures() {
  // The old reporter writes into the old array and puts the previous reporter back when destroyed,
  // so it goes before the array is replaced and before a new one is installed.
  interceptor_.reset();
  failures_ = std::make_unique<::testing::TestPartResultArray>();
  interceptor_ = std::make_unique<::testing::ScopedFakeTestPartResultReporter>(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, failures_.get());
}

void ProgramTest::RunAgainWhileWineFailedOnItsOwn() {
  // `run` counts the runs already made, the first of them before TearDown. With three attempts,
  // runs 1 and 2 can each lead to another, and run 3 ends the loop with its failures kept.
  for (int run = 1;; ++run) {
    const std::string failures = Messages(*failures_);
    if (failures.empty() || !program_.WineFailedOnItsOwn(failures)) break;
    if (run == program_.Attempts()) {
      std::cout << "Wine failed on its own on " << run << " runs in a row\n";
      break;
    }
    std::cout << "Run " << run << ": Wine failed on its own; the case runs again from a cold "
              << "start. The run's failures:\n"
              << failures << std::flush;
    // With the interceptor off, a failure raised while Wine is being ended would go to gtest
    // directly and not be mixed with the next run's.
    interceptor_.reset();
    program_.EndWine();
    InterceptFailures();
    // Only the body is repeated, on the same fixture object: SetUp does not run again, and members
    // keep what the earlier run left in them.
    TestBody();
  }
  // The last run's results, as they would have been reported.
  interceptor_.reset();
  // The interceptor must be gone by now: replayed results would otherwise be appended to this same
  // array and the loop would not end.
  for (int i = 0; i < failures_->size(); ++i) {
    const auto& result = failures_->GetTestPartResult(i);
    GTEST_MESSAGE_AT_(result.file_name(), result.line_number(), result.message(), result.type());
  }
}

ProgramUnderTest ProgramTest::Launch(std::optional<std::string> settings) const {
  LaunchOptions options;
  options.settings = std::move(settings);
  return Launch(options);
}

ProgramUnderTest ProgramTest::Launch(const LaunchOptions& options) const {
  LaunchOptions started = options;
  // Replaces whatever loader the caller's options name, so a case runs under the Wine its program
  // stands for.
  started.wine_loader = program_.WineLoader();
  return ProgramUnderTest(X(), program_.file(), started);
}

std::string ProgramTest::Settings(std::string text, const std::filesystem::path& folder) const {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
    // The last line may have no line break; the search then gives npos, and the end of the text is
    // taken instead.
    const auto end = std::min(text.find_first_of("\r\n", at), text.size());
    // "{dir}" is 5 characters long. In "ImageFile={dir}/photo.bmp" it is found at 10 and `rest` is
    // "/photo.bmp"; with folder /tmp/a, NativePath gets "/tmp/a/photo.bmp".
    const std::string rest = text.substr(at + 5, end - at - 5);
    const std::string named = program_.NativePath(folder.string() + rest);
    text.replace(at, end - at, named);
    // The search goes on behind the inserted name, so a folder whose own name contains "{dir}" is
    // not replaced again.
    at += named.size();
  }
  return text;
}

Window ProgramTest::ExpectCover(ProgramUnderTest& app) const {
  Window cover = 0;
  // EXPECT and not ASSERT, because gtest's fatal assertions can only return from a void function;
  // the zero return stands in for them.
  EXPECT_TRUE(app.WaitForMainWindow(&cover, program_.StartTimeout()));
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
  // The key press goes to whichever window has the keyboard, so the box must be active before
  // Enter is sent. The screenshot comes earlier because Enter closes the box.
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
  // Opening waits for the popup, so the access key is not sent before the menu is there to take
  // it.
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

::testing::AssertionResult ProgramTest::EndsWithZero(ProgramUnderTest& app) const {
  const auto status = app.WaitForExit(program_.ExitTimeout());
  // No status means the time ran out; the windows and output are added to show what the program
  // was waiting on.
  if (!status) {
    return ::testing::AssertionFailure() << kStillRunning << " the close request\n"
                                         << DescribeWindows(X()) << app.Output();
  }
  if (!status->ExitedWithZero()) {
    return ::testing::AssertionFailure() << status->ToString() << "\n" << app.Output();
  }
  return ::testing::AssertionSuccess();
}

void ProgramTest::Screenshot(const std::string& what) {
  // gtest has a current test only while one runs, so this must not be called from suite-wide
  // set-up.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name() + "-" + what;
  // Parameterised names contain slashes, which would read as folders: "All/MenuTest",
  // "Opens/Linux" and "box" give "All-MenuTest-Opens-Linux-box".
  std::replace(name.begin(), name.end(), '/', '-');
  SaveScreenshotIfAsked(name);
}

}  // namespace forms::e2e
