// A desktop as users run it: a window manager and its panel, started for one test on the test
// display in a session of their own (with a private message bus where they need one), and
// stopped together afterwards.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

struct DesktopSpec {
  const char* name;        // as test names show it
  const char* command;     // a shell command line that runs the desktop until it is stopped
  bool has_panel = false;  // a panel or task bar that reserves a strip of the screen
  // Why the window manager offers to minimise a fixed-size dialog, which asks for a close
  // button only; null: it does not.
  const char* minimise_kept = nullptr;
  friend void PrintTo(const DesktopSpec& spec, std::ostream* out) { *out << spec.name; }
};

class TestDesktop {
 public:
  // Starts the desktop and waits until its window manager manages windows and, where it has
  // one, its panel has reserved its strip. Throws when it does not come up; a window manager
  // already running on the display is an error too (it would stay in charge).
  TestDesktop(const XConnection& x, const DesktopSpec& spec);
  // Stops every process of the desktop.
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // What the panel reserves: the screen outside the window manager's work area; nullopt
  // without a panel.
  const std::optional<Rect>& PanelStrip() const { return panel_strip_; }

 private:
  void Stop();
  std::string Log() const;

  const XConnection& x_;
  TempFolder folder_{"orvanta-e2e-desktop"};
  std::unique_ptr<ChildProcess> process_;
  std::optional<Rect> panel_strip_;
};

}  // namespace forms::e2e
