// Window-manager detection (EWMH supporting-WM check) and an openbox started on demand.
#include "support/WindowManager.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/PlainWindow.h"
#include "support/WindowQueries.h"

namespace forms::e2e {

std::optional<std::string> RunningWindowManager(const XConnection& x) {
  const auto check = ListProperty(x, x.Root(), "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return std::nullopt;
  const Window child = check.front();
  // A stale property from a manager that has gone points at a window that no longer
  // carries the same property.
  const auto self = ListProperty(x, child, "_NET_SUPPORTING_WM_CHECK");
  if (self.empty() || self.front() != child) return std::nullopt;
  return WindowTitle(x, child).value_or("unnamed window manager");
}

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(program + " is not installed (not found in PATH)");
}

WindowManagerGuard::WindowManagerGuard(const XConnection& x) {
  if (auto running = RunningWindowManager(x)) {
    name_ = *running;
    return;
  }
  log_folder_ = std::make_unique<TempFolder>("orvanta-e2e-wm");
  const auto out = log_folder_->path() / "stdout.txt";
  const auto err = log_folder_->path() / "stderr.txt";
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{FindInPath("openbox"), "--sm-disable"}, log_folder_->path(), out,
      err);
  std::optional<std::string> seen;
  const bool up = PollUntil(kWindowTimeout, [&] {
    seen = RunningWindowManager(x);
    return seen.has_value() || !process_->IsRunning();
  });
  if (!up || !seen) {
    throw std::runtime_error(
        "openbox did not announce itself through _NET_SUPPORTING_WM_CHECK;"
        " its stderr:\n" +
        ReadWholeFile(err));
  }
  name_ = *seen;
  // Openbox announces itself before its event loop runs and drops the requests that came in
  // meanwhile, so a window mapped in that gap stays unmapped for good. A probe window, mapped
  // again until the manager takes it, proves the manager is at work.
  PlainWindow probe(x, Rect{0, 0, 10, 10}, Rgb{}, "window manager probe");
  const bool managed = PollUntil(kWindowTimeout, [&] {
    probe.Map();
    return static_cast<bool>(probe.WaitUntilManaged(Millis{500}));
  });
  if (!managed) {
    throw std::runtime_error("openbox does not manage new windows:\n" + DescribeWindows(x) +
                             "its stderr:\n" + ReadWholeFile(err));
  }
}

WindowManagerGuard::~WindowManagerGuard() {
  if (process_) process_->Stop();
}

}  // namespace forms::e2e
