// One connection to the X server named by $DISPLAY, with the helpers every check needs.
#pragma once

// GoogleTest must be parsed before Xlib defines None, Success and Bool as macros; including
// it here keeps every harness file in the right order whatever its own includes are.
#include <gtest/gtest.h>
// Keep Xlib after GoogleTest.
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace forms::e2e {

class XConnection {
 public:
  // Throws std::runtime_error when $DISPLAY is unset or the server cannot be reached.
  XConnection();
  // The same for the display of that name (":5").
  explicit XConnection(const std::string& display_name);

  Display* get() const { return display_.get(); }
  Window Root() const;
  int ScreenWidth() const;
  int ScreenHeight() const;
  Atom GetAtom(const char* name) const;
  // Sends every queued request and waits until the server has handled them.
  void Sync() const;

  // The number of X protocol errors seen so far. Windows of other clients can vanish between
  // two requests, so errors are counted rather than fatal.
  static unsigned long ErrorCount();

 private:
  struct Closer {
    void operator()(Display* display) const { XCloseDisplay(display); }
  };
  std::unique_ptr<Display, Closer> display_;
};

// True when $DISPLAY names a display; the end-to-end tests skip otherwise.
bool HasDisplay();

}  // namespace forms::e2e
