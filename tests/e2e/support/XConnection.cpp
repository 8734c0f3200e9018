// Connection to the X server and a forgiving protocol error handler.
#include "support/XConnection.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace forms::e2e {
namespace {

// Shared by every connection, since Xlib keeps a single error handler for the whole process and
// hands it no data of the caller's; atomic so that ErrorCount() may be read from another thread.
std::atomic<unsigned long> error_count{0};

// Xlib ignores the value returned. What counts is returning at all: its default handler would end
// the process.
int CountError(Display*, XErrorEvent*) {
  ++error_count;
  return 0;
}

}  // namespace

bool HasDisplay() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0';
}

XConnection::XConnection() {
  if (!HasDisplay()) throw std::runtime_error("DISPLAY is not set");
  display_.reset(XOpenDisplay(nullptr));
  if (!display_) {
    throw std::runtime_error(std::string("cannot open X display ") + std::getenv("DISPLAY"));
  }
  XSetErrorHandler(CountError);
}

XConnection::XConnection(const std::string& display_name) {
  display_.reset(XOpenDisplay(display_name.c_str()));
  if (!display_) throw std::runtime_error("cannot open X display " + display_name);
  XSetErrorHandler(CountError);
}

Window XConnection::Root() const { return DefaultRootWindow(get()); }

int XConnection::ScreenWidth() const { return DisplayWidth(get(), DefaultScreen(get())); }

int XConnection::ScreenHeight() const { return DisplayHeight(get(), DefaultScreen(get())); }

Atom XConnection::GetAtom(const char* name) const { return XInternAtom(get(), name, False); }

// False keeps the events already queued. Call this before ErrorCount(): errors of earlier requests
// may not have arrived until the server has answered.
void XConnection::Sync() const { XSync(get(), False); }

unsigned long XConnection::ErrorCount() { return error_count.load(); }

}  // namespace forms::e2e
