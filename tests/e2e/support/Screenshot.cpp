// Screenshots through ImageMagick's import, run as a child process.
#include "support/Screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "support/ChildProcess.h"
#include "support/WindowManager.h"

namespace forms::e2e {

// Runs import on the root window and waits for it to end, keeping its output in a .log file beside
// the picture. A bad exit and a thrown std::exception both end as a line on stderr, so the calling
// test goes on.
void SaveScreenshotIfAsked(const std::string& name) {
  const char* folder = std::getenv("ORVANTA_E2E_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return;
  try {
    const std::filesystem::path target = std::filesystem::path(folder) / (name + ".png");
    const std::filesystem::path log = std::filesystem::path(folder) / (name + ".log");
    ChildProcess import({FindInPath("import"), "-window", "root", target.string()},
                        std::filesystem::path(folder), log, log);
    const auto status = import.WaitForExit();
    // No status counts as a failure too, and must be tested before the dereference.
    if (!status || !status->ExitedWithZero()) {
      std::cerr << "screenshot " << target << " failed, see " << log << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "screenshot " << name << " failed: " << e.what() << "\n";
  }
}

}  // namespace forms::e2e
