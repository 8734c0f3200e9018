// A window manager with its panel, run for one test in a process session of its own.
#include "support/TestDesktop.h"

#include <signal.h>

#include <stdexcept>

#include "support/PlainWindow.h"
#include "support/WindowManager.h"

namespace forms::e2e {
namespace {

// The strip a panel reserves: the part of the screen outside the work area, if it is a band
// along one edge.
std::optional<Rect> OutsideWorkArea(const XConnection& x) {
  const auto area = ListProperty(x, x.Root(), "_NET_WORKAREA");
  if (area.size() < 4) return std::nullopt;
  const int left = static_cast<int>(area[0]);
  const int top = static_cast<int>(area[1]);
  const int width = static_cast<int>(area[2]);
  const int height = static_cast<int>(area[3]);
  const int screen_width = x.ScreenWidth();
  const int screen_height = x.ScreenHeight();
  if (top > 0) return Rect{0, 0, screen_width, top};
  if (height > 0 && top + height < screen_height) {
    return Rect{0, top + height, screen_width, screen_height - top - height};
  }
  if (left > 0) return Rect{0, 0, left, screen_height};
  if (width > 0 && left + width < screen_width) {
    return Rect{left + width, 0, screen_width - left - width, screen_height};
  }
  return std::nullopt;
}

}  // namespace

TestDesktop::TestDesktop(const XConnection& x, const DesktopSpec& spec) : x_(x) {
  if (auto running = RunningWindowManager(x)) {
    throw std::runtime_error("a window manager is already running: " + *running);
  }
  // setsid: the desktop's processes form a group of their own, which Stop() ends as one.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{FindInPath("setsid"), FindInPath("sh"), "-c",
                               "export HOME=\"$PWD\"; unset XDG_CONFIG_HOME XDG_CACHE_HOME "
                               "XDG_DATA_HOME DBUS_SESSION_BUS_ADDRESS; " +
                                   std::string(spec.command)},
      folder_.path(), folder_.path() / "stdout.txt", folder_.path() / "stderr.txt");
  std::optional<std::string> manager;
  const bool announced = PollUntil(kWindowTimeout, [&] {
    manager = RunningWindowManager(x);
    return manager.has_value() || !process_->IsRunning();
  });
  if (!announced || !manager) {
    Stop();
    throw std::runtime_error(std::string(spec.name) + " did not come up:\n" + Log());
  }
  // A probe window, mapped again until the manager takes it, proves the manager is at work
  // (some drop the requests made while they start).
  PlainWindow probe(x, Rect{0, 0, 10, 10}, Rgb{}, "window manager probe");
  const bool managed = PollUntil(kWindowTimeout, [&] {
    probe.Map();
    return static_cast<bool>(probe.WaitUntilManaged(Millis{500}));
  });
  if (managed && spec.has_panel) {
    PollUntil(kWindowTimeout, [&] { return (panel_strip_ = OutsideWorkArea(x)).has_value(); });
  }
  if (!managed || (spec.has_panel && !panel_strip_)) {
    const std::string what = managed ? "reserved no panel strip" : "does not manage windows";
    Stop();
    throw std::runtime_error(std::string(spec.name) + " " + what + ":\n" + DescribeWindows(x) +
                             Log());
  }
}

TestDesktop::~TestDesktop() { Stop(); }

void TestDesktop::Stop() {
  if (!process_) return;
  process_->StopGroup();
  process_.reset();
  // The manager is gone once it no longer announces itself.
  PollUntil(Millis{5000}, [&] { return !RunningWindowManager(x_).has_value(); });
}

std::string TestDesktop::Log() const {
  return "its stderr:\n" + ReadWholeFile(folder_.path() / "stderr.txt");
}

}  // namespace forms::e2e
