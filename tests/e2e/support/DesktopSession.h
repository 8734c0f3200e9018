// The per-process test desktop: one X connection and a running window manager, shared by
// the tests of a suite; tests skip when there is no display.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/WindowManager.h"
#include "support/XConnection.h"

namespace forms::e2e {

class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static const XConnection& X() { return *connection_; }
  static int Width() { return connection_->ScreenWidth(); }
  static int Height() { return connection_->ScreenHeight(); }

 private:
  static inline std::unique_ptr<XConnection> connection_;
  static inline std::unique_ptr<WindowManagerGuard> window_manager_;
  static inline std::string setup_error_;
};

}  // namespace forms::e2e
