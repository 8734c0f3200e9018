// A Wayland desktop session as users start one, run headless for one test: a compositor with
// XWayland, its socket and XWayland's display announced to the programs of the session
// (XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY, DISPLAY), and the compositor's own picture of its
// output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/Rgb.h"
#include "support/TempFolder.h"
#include "support/WindowQueries.h"
#include "support/XConnection.h"

namespace forms::e2e {

enum class Compositor { kSway, kKWin, kMutter, kWeston };

// A picture of the output, row by row.
struct OutputPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  bool Empty() const { return pixels.empty(); }
  // The pixel at (x, y); black outside the picture.
  Rgb At(int x, int y) const;
  // As a PNG file; false when it cannot be written.
  bool Save(const std::string& path) const;
};

struct WaylandSpec {
  const char* name;  // as test names show it
  Compositor compositor;
  // KWin without its window decorations (no title bars): a frame the window manager sets
  // up late, which Qt measures wrong.
  bool without_decorations = false;
  friend void PrintTo(const WaylandSpec& spec, std::ostream* out) { *out << spec.name; }
};

class WaylandSession {
 public:
  // Starts the compositor on a headless output of `width` x `height` and waits until its
  // XWayland takes clients. Throws when it does not come up.
  WaylandSession(const WaylandSpec& spec, int width, int height);
  // Stops the compositor with every process of its session.
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // XWayland's display name (":1").
  const std::string& XDisplay() const { return x_display_; }
  // The environment a program started in the session gets.
  std::vector<EnvironmentChange> Environment() const;
  // Whether the compositor takes input from the test: a headless Weston has no seat.
  bool TakesInput() const { return compositor_ != Compositor::kWeston; }

  // The compositor's own picture of the output; null when it could not be taken (the reason
  // goes to `error`).
  OutputPicture Screenshot(std::string* error = nullptr) const;

  // The close request the compositor makes for a window (its key binding, its task switcher's
  // close), for an XWayland window of the program `pid`.
  void RequestClose(const XConnection& x, Window window, unsigned long pid) const;

  // Focuses an XWayland window as a user's click on it would, and waits for the keyboard
  // focus in it.
  ::testing::AssertionResult Activate(const XConnection& x, Window window) const;

  // For failure messages: what the compositor wrote.
  std::string Log() const;

 private:
  void Stop();
  std::vector<std::string> Command(int width, int height) const;
  std::vector<EnvironmentChange> CompositorEnvironment() const;
  void Run(const std::vector<std::string>& argv) const;

  Compositor compositor_;
  int width_;
  int height_;
  TempFolder folder_{"orvanta-e2e-wayland"};
  std::filesystem::path runtime_;
  std::unique_ptr<ChildProcess> process_;
  std::string x_display_;
  std::string wayland_display_;
  std::string bus_address_;
  std::string sway_socket_;
  std::string x_authority_;
};

// The share of the picture's pixels in `area` that are not `colour` (0 to 1); 1 for an empty
// picture or an area outside it.
double ShareNotShowing(const OutputPicture& picture, const Rect& area, Rgb colour);

}  // namespace forms::e2e
