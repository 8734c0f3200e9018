// Entry of the GUI tests: real widgets on the X server when there is one, else Qt's
// offscreen platform (same widgets, no screen).
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
