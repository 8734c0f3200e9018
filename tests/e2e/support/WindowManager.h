// Makes sure a real window manager runs on the display, starting openbox when none does.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/XConnection.h"

namespace forms::e2e {

// The name of the window manager that announces itself through _NET_SUPPORTING_WM_CHECK.
std::optional<std::string> RunningWindowManager(const XConnection& x);

class WindowManagerGuard {
 public:
  // Starts openbox only when no manager announces itself; throws when it does not come up.
  explicit WindowManagerGuard(const XConnection& x);
  // Stops the openbox started here; a manager that was already running is left alone.
  ~WindowManagerGuard();
  WindowManagerGuard(const WindowManagerGuard&) = delete;
  WindowManagerGuard& operator=(const WindowManagerGuard&) = delete;

  const std::string& name() const { return name_; }
  bool StartedHere() const { return process_ != nullptr; }

 private:
  std::unique_ptr<TempFolder> log_folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string name_;
};

// The full path of `program` found through $PATH; throws when it is not installed.
std::string FindInPath(const std::string& program);

}  // namespace forms::e2e
