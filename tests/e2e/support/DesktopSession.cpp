// Suite-wide desktop set-up: connect, start a window manager if needed, tear down after.
#include "support/DesktopSession.h"

#include "support/Input.h"

namespace forms::e2e {

void DesktopTest::SetUpTestSuite() {
  if (!HasDisplay()) return;
  // GoogleTest reports a throwing SetUpTestSuite by skipping the tests; keep the reason so
  // each test fails with it instead.
  try {
    connection_ = std::make_unique<XConnection>();
    window_manager_ = std::make_unique<WindowManagerGuard>(*connection_);
  } catch (const std::exception& error) {
    setup_error_ = error.what();
  }
}

void DesktopTest::TearDownTestSuite() {
  setup_error_.clear();
  window_manager_.reset();
  connection_.reset();
}

void DesktopTest::SetUp() {
  if (!HasDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to test on";
  ASSERT_TRUE(setup_error_.empty()) << setup_error_;
  ASSERT_TRUE(connection_ && window_manager_) << "no X connection or window manager";
  // Park the pointer away from where earlier tests left it, so no window starts under a
  // pointer hovering over a control.
  MovePointer(X(), Point{Width() - 1, Height() - 1});
}

}  // namespace forms::e2e
