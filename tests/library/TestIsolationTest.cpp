// The suite's tests run cut off from the machine's desktop session (tests/CMakeLists.txt):
// whether the machine has a session bus, or a launcher that would start one for the X
// display, the toolkit finds none, so its D-Bus and accessibility modules stay idle and a
// test gives the same result on every machine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>

namespace forms {
namespace {

TEST(TestIsolationTest, TheToolkitReachesNoSessionBus) {
  int argc = 1;
  char name[] = "TestIsolationTest";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  EXPECT_FALSE(QDBusConnection::sessionBus().isConnected())
      << "a session bus answered: the tests' results would depend on the machine's session";
}

}  // namespace
}  // namespace forms
