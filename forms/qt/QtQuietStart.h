// The X library's own lines about a broken X connection, kept off the terminal: the program
// says it in one line of its own.
#pragma once

#include <string>

namespace forms::qt {

// For its life (the toolkit's start, when the X library and Qt print several lines of their
// own and end the process when the display goes), the process's stderr goes nowhere. An exit
// of the process meanwhile prints `line` on the real stderr instead and ends with status 1.
class QuietToolkitStart {
 public:
  explicit QuietToolkitStart(std::string (*line)());
  ~QuietToolkitStart();
  QuietToolkitStart(const QuietToolkitStart&) = delete;
  QuietToolkitStart& operator=(const QuietToolkitStart&) = delete;

  // Puts stderr back at once, for a line of the program's own that ends the start.
  static void RestoreErrors();
};

// Replaces the X library's handler of a broken connection, which the toolkit sets and which
// prints several lines, with one that prints nothing; the X library still ends the process
// with exit(1), which the application meets.
void SilenceBrokenConnectionLines();

// From the toolkit's start until its message loop runs: a crash (SIGSEGV, SIGBUS) inside the
// toolkit while the X server named by $DISPLAY on this machine takes no more connections (it
// ended, and the toolkit set its screens up from replies that never came) ends the program as
// the display's end does, with one line and status 1. Any other crash stays a crash.
void GuardStartAgainstLostDisplay(bool on);

}  // namespace forms::qt
