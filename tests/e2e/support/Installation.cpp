// Installing and uninstalling the build under test, through the commands users run.
#include "support/Installation.h"

#include <algorithm>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace forms::e2e {

// Runs outside commands to their end and turns the outcome into test assertions. RunTool starts
// the child in a fresh folder with stdout and stderr going to files there, and Succeeded turns the
// resulting ToolRun into a pass or a failure. Installing and uninstalling are that same pair with
// different arguments.
ToolRun RunTool(const std::vector<std::string>& argv, Millis timeout) {
  const TempFolder folder("orvanta-e2e-tool");
  const auto out = folder.path() / "stdout.txt";
  const auto err = folder.path() / "stderr.txt";
  ToolRun run;
  {
    ChildProcess process(argv, folder.path(), out, err);
    const auto status = process.WaitForExit(timeout);
    // An empty status means the wait ran out: that counts as not ending with zero and, with the
    // default timeout, reads "still running after 120000 ms".
    run.ended_with_zero = status && status->ExitedWithZero();
    run.how_it_ended = status ? status->ToString()
                              : "still running after " + std::to_string(timeout.count()) + " ms";
  }
  run.output = ReadWholeFile(out) + ReadWholeFile(err);
  return run;
}

::testing::AssertionResult Succeeded(const std::string& what, const ToolRun& run) {
  if (run.ended_with_zero) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << run.how_it_ended << "\n" << run.output;
}

::testing::AssertionResult InstallInto(const std::filesystem::path& prefix) {
  return Succeeded("cmake --install",
                   RunTool({CMAKE_COMMAND, "--install", ORVANTA_BUILD_DIR, "--prefix", prefix}));
}

::testing::AssertionResult UninstallFrom(const std::filesystem::path& prefix) {
  return Succeeded("scripts/uninstall.sh",
                   RunTool({ORVANTA_SOURCE_DIR "/scripts/uninstall.sh", prefix}));
}

std::vector<std::string> EverythingUnder(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Works on the path text alone, so a symbolic link is listed under its own name, not its
    // target's.
    found.push_back(entry.path().lexically_relative(folder).string());
  }
  // Directory iteration has no specified order; sorting lets two listings be compared directly.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace forms::e2e
